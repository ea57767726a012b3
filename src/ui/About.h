// The version line and the self-closing About box.
#pragma once

#include "base/WindowControls.h"

namespace ravkit::ui {

// The About box of the main window, with the count it closes at; the window owns it.
class AboutBox {
 public:
  explicit AboutBox(WindowControls& controls) : controls_(controls) {}

  void ShowVersionLabel();
  // The menu item "关于": starts the About timer and shows the box; returns once it is closed.
  void Show();
  void OnTimer();
  // The count the next About box starts from.
  void SetCountdown(int seconds) { countdown_ = seconds; }

 private:
  WindowControls& controls_;
  // Seconds the open About box has left; carried over when the user closes a box early.
  int countdown_ = 0;
};

}  // namespace ravkit::ui
