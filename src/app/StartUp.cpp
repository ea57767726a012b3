#include "app/Program.h"

#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "ui/About.h"
#include "ui/AboutCountdown.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

bool OnMainWindowCreated(Program& program) {
  if (!EnsureSingleInstance(base::ExecutableName(), text::kAlreadyRunning)) return false;
  WindowControls& controls = ui::Controls();
  controls.SetTimerInterval(Timer::Watch, game::kWatchIntervalMs);
  program.game.Attach(game::AttachForm::StartUp, controls);
  ui::ShowVersionLabel();
  ui::SetAboutCountdown(ui::kAboutCountdownStart);
  return true;
}

}  // namespace ravkit::app
