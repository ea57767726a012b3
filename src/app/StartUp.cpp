#include "app/Operations.h"
#include "app/Program.h"
#include "app/Texts.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

void OnMainWindowCreated() {
  EnsureSingleInstance(ExecutableName(), true, text::kAlreadyRunning, 0);
  ui::Controls().SetTimerInterval(ui::Timer::Watch, 2000);
  game::AttachGame(game::AttachForm::StartUp);
  ui::ShowVersionLabel();
  ui::SetAboutCountdown(6);
}

}  // namespace ravkit::app
