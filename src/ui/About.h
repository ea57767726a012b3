// The version line and the self-closing About box.
#pragma once

namespace ravkit::ui {

void ShowVersionLabel();
// The menu item "关于": starts the About timer and shows the box; returns once it is closed.
void ShowAbout();
void OnAboutTimer();
// The count the next About box starts from.
void SetAboutCountdown(int seconds);

}  // namespace ravkit::ui
