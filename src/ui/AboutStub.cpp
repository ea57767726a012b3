#include "app/Operations.h"

// Replaced by the About box and version line.
namespace ravkit::ui {
void ShowVersionLabel() {}
void ShowAbout() {}
void OnAboutTimer() {}
void SetAboutCountdown(int) {}
}  // namespace ravkit::ui
