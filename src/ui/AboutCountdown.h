// The About box's count: what one tick of the About timer does, and the count the window keeps
// from one box to the next. Portable: the box itself comes in as an AboutScreen.
#pragma once

#include <optional>
#include <string>

#include "base/TimerPeriods.h"
#include "base/WindowControls.h"
#include "ui/AboutText.h"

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

// This program's About box as the count reaches it: the system's message box on Windows.
template <class Screen>
concept AboutScreen = requires(Screen& screen, const std::string& text) {
  // Shows the box with `text`; on Windows it returns once the box is closed.
  screen.Show(text);
  // Puts `text` into the open box.
  screen.SetText(text);
  // Closes the open box, as Enter does.
  screen.Close();
};

// The count of the main window's About box, kept from one box to the next: a box the player closes
// early leaves its count for the next one.
class AboutCount {
 public:
  // The menu item "关于": the About timer starts (one that still runs keeps its period), then the
  // box shows its first form.
  template <AboutScreen Screen>
  void Show(Screen& screen, WindowControls& controls) {
    // Before the box: on Windows it is modal, and every tick comes while it is up.
    controls.SetTimerInterval(Timer::About, kAboutTickMs);
    screen.Show(AboutFirstFormText());
  }
  // One tick of the About timer, with `boxOpen` telling whether this program's box is still up.
  template <AboutScreen Screen>
  void OnTimer(bool boxOpen, Screen& screen, WindowControls& controls) {
    const AboutTick tick = NextAboutTick(boxOpen, countdown_);
    countdown_ = tick.countdown;
    // A box that vanished since it was found simply misses one update.
    if (tick.text) screen.SetText(*tick.text);
    if (tick.closeBox) screen.Close();
    if (tick.stopTimer) controls.SetTimerInterval(Timer::About, 0);
  }
  // The count the next About box starts from.
  void SetCountdown(int seconds) { countdown_ = seconds; }

 private:
  // Seconds the open About box has left.
  int countdown_ = 0;
};

}  // namespace ravkit::ui
