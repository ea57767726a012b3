// The steps of a run on the running system, taken in the order RunInOrder gives them.
#include "app/Program.h"

#include "app/RunOrder.h"
#include "base/ProgramServices.h"
#include "base/TimerPeriods.h"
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
  bool MakeWindow() override { return program_.window.Create(instance_); }
  void ReportWindowFailed() override { ShowFatalReport(program_, std::nullopt, text::kErrorWindowFailed); }
  bool OnlyInstance() override { return EnsureSingleInstance(base::ExecutableName()); }
  void TellAlreadyRunning() override { base::ShowMessage(text::kAlreadyRunning, text::kNoticeTitle, MB_ICONINFORMATION); }
  void StartWatch() override { program_.window.Controls().SetTimerInterval(Timer::Watch, kWatchIntervalMs); }
  void AttachGame() override { program_.game.Attach(game::AttachForm::StartUp, program_.window.Controls()); }
  void ShowVersion() override { program_.window.About().ShowVersionLabel(); }
  void StartAboutCountdown() override { program_.window.About().SetCountdown(ui::kAboutCountdownStart); }
  void ShowWindow() override { program_.window.Show(instance_); }
  void SayProgramIsUp() override { app::SayProgramIsUp(); }
  int RunMessageLoop() override { return program_.window.RunMessageLoop(); }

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
