#include "app/Program.h"

#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "game/GameOperations.h"
#include "ui/About.h"
#include "ui/AboutCountdown.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

void OnMainWindowCreated() {
  EnsureSingleInstance(base::ExecutableName(), text::kAlreadyRunning);
  WindowControls& controls = ui::Controls();
  controls.SetTimerInterval(Timer::Watch, game::kWatchIntervalMs);
  game::AttachGame(game::AttachForm::StartUp, controls);
  ui::ShowVersionLabel();
  ui::SetAboutCountdown(ui::kAboutCountdownStart);
}

}  // namespace ravkit::app
