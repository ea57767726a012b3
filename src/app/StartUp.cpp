#include "app/Program.h"

#include "common/Operations.h"
#include "common/Texts.h"
#include "game/GameMonitor.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

void OnMainWindowCreated() {
  EnsureSingleInstance(ExecutableName(), true, text::kAlreadyRunning, 0);
  ui::Controls().SetTimerInterval(ui::Timer::Watch, game::kWatchIntervalMs);
  game::AttachGame(game::AttachForm::StartUp);
  ui::ShowVersionLabel();
  ui::SetAboutCountdown(6);
}

}  // namespace ravkit::app
