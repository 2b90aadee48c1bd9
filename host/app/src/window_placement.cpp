/*
 * Compares sizes first and computes a position only when the window fits.
 */
#include "window_placement.hpp"

namespace nolvara {

Placement placeWindow(const QSize& outerSize, const QRect& workArea) {
  // Strict on both axes: a window exactly as wide as the work area is maximised.
  if (outerSize.width() < workArea.width() && outerSize.height() < workArea.height()) {
    const QPoint topLeft(workArea.x() + (workArea.width() - outerSize.width()) / 2,
                         workArea.y() + (workArea.height() - outerSize.height()) / 2);
    return {false, QRect(topLeft, outerSize)};
  }
  return {true, {}};
}

}  // namespace nolvara
