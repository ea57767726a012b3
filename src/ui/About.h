// The version line and the self-closing About box.
#pragma once

#include "base/WindowControls.h"
#include "ui/AboutCountdown.h"

namespace ravkit::ui {

// The About box of the main window, with the count it closes at (ui/AboutCountdown.h); the window
// owns it.
class AboutBox {
 public:
  explicit AboutBox(WindowControls& controls) : controls_(controls) {}

  void ShowVersionLabel();
  // The menu item "关于": starts the About timer and shows the box; returns once it is closed.
  void Show();
  void OnTimer();
  // The count the next About box starts from.
  void SetCountdown(int seconds) { count_.SetCountdown(seconds); }

 private:
  WindowControls& controls_;
  AboutCount count_;
};

}  // namespace ravkit::ui
