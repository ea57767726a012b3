// What one tick of the About timer does, given whether our About box is still open. Portable.
#pragma once

#include <optional>
#include <string>

namespace ravkit::ui {

struct AboutTick {
  int countdown = 0;                 // the count after the tick
  std::optional<std::string> text;   // the box's new message text, when the box is open
  bool closeBox = false;             // post Enter to the box
  bool stopTimer = false;            // set the timer's interval to 0
};

// No box: the timer stops and the count is kept. A box: the count goes down by one and is shown;
// at 0 the box is closed, the timer stops and the count starts again at 6.
AboutTick NextAboutTick(bool boxOpen, int countdown);

inline constexpr int kAboutCountdownStart = 6;

}  // namespace ravkit::ui
