#include "ui/AboutCountdown.h"

#include "ui/AboutText.h"

namespace ravkit::ui {

AboutTick NextAboutTick(bool boxOpen, int countdown) {
  AboutTick tick;
  if (!boxOpen) {
    tick.countdown = countdown;
    tick.stopTimer = true;
    return tick;
  }
  tick.countdown = countdown - 1;
  tick.text = AboutCountdownText(tick.countdown);
  if (tick.countdown == 0) {
    // The text with the count 0 is written before the box closes.
    tick.closeBox = true;
    tick.stopTimer = true;
    tick.countdown = kAboutCountdownStart;
  }
  return tick;
}

}  // namespace ravkit::ui
