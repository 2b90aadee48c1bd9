#pragma once
// Where the window goes at start: centred on its monitor when its outer size fits inside the
// monitor's work area in both directions, maximised otherwise.

#include <QRect>
#include <QSize>

namespace nolvara {

struct Placement {
  bool maximise = false;
  QRect frame;  // where the outer frame goes when not maximised
};

Placement placeWindow(const QSize& outerSize, const QRect& workArea);

}  // namespace nolvara
