/*
 * Runs placeWindow over a table of window sizes and work areas. A window is centred only when it
 * is smaller than the area in both directions; an equal width or height already maximises.
 */
#include "window_placement.hpp"

#include <gtest/gtest.h>

using nolvara::placeWindow;

TEST(WindowPlacement, CentresWhenItFitsAndMaximisesOtherwise) {
  struct Case {
    const char* name;
    QSize outer;
    QRect workArea;
    bool maximise;
    // The area's corner plus half the spare room: on the second monitor 1920 + (2560 - 1220) / 2 =
    // 2590. Not compared when maximised.
    QPoint topLeft;
  } cases[] = {
      {"large screen", {1220, 810}, {0, 0, 1920, 1080}, false, {350, 135}},
      {"task bar on top", {1220, 810}, {0, 40, 1920, 1040}, false, {350, 155}},
      {"second monitor", {1220, 810}, {1920, 0, 2560, 1400}, false, {1920 + 670, 295}},
      {"small laptop", {1220, 810}, {0, 0, 1024, 700}, true, {}},
      {"too low only", {1220, 810}, {0, 0, 1920, 800}, true, {}},
      {"too narrow only", {1220, 810}, {0, 0, 1200, 1080}, true, {}},
      {"exactly as wide", {1220, 810}, {0, 0, 1220, 1080}, true, {}},
      {"exactly as high", {1220, 810}, {0, 0, 1920, 810}, true, {}},
      {"one pixel to spare", {1220, 810}, {0, 0, 1221, 811}, false, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto p = placeWindow(c.outer, c.workArea);
    EXPECT_EQ(p.maximise, c.maximise);
    if (!c.maximise) {
      EXPECT_EQ(p.frame.topLeft(), c.topLeft);
      EXPECT_EQ(p.frame.size(), c.outer);
    }
  }
}
