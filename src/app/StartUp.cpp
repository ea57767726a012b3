// The steps of a run on the running system, taken in the order RunInOrder gives them.
#include "app/Program.h"

#include "app/FatalError.h"
#include "app/RunOrder.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "ui/About.h"
#include "ui/AboutCountdown.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

namespace {

class ProgramRun final : public RunSteps {
 public:
  ProgramRun(HINSTANCE instance, Program& program) : instance_(instance), program_(program) {}

  bool MendInterruptedInstall() override { return app::MendInterruptedInstall(); }
  bool MakeWindow() override {
    return ui::CreateMainWindow(instance_, {program_.game, program_.features, program_.updateCheck});
  }
  void ReportWindowFailed() override { ReportFatalError(std::nullopt, text::kErrorWindowFailed); }
  bool OnlyInstance() override { return EnsureSingleInstance(base::ExecutableName(), text::kAlreadyRunning); }
  void StartWatch() override { ui::Controls().SetTimerInterval(Timer::Watch, game::kWatchIntervalMs); }
  void AttachGame() override { program_.game.Attach(game::AttachForm::StartUp, ui::Controls()); }
  void ShowVersion() override { ui::ShowVersionLabel(); }
  void StartAboutCountdown() override { ui::SetAboutCountdown(ui::kAboutCountdownStart); }
  void ShowWindow() override { ui::ShowMainWindow(instance_); }
  void SayProgramIsUp() override { app::SayProgramIsUp(); }
  int RunMessageLoop() override { return ui::RunMessageLoop(); }

 private:
  HINSTANCE instance_;
  Program& program_;
};

}  // namespace

int Run(HINSTANCE instance, Program& program) {
  ProgramRun run(instance, program);
  return RunInOrder(run);
}

}  // namespace ravkit::app
