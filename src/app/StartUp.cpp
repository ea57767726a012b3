// The steps of a run on the running system, taken in the order RunInOrder gives them.
#include "app/ProgramRun.h"

#include "base/ProgramServices.h"
#include "base/TimerPeriods.h"
#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "ui/About.h"
#include "ui/AboutCountdown.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

// The app:: qualifier picks the free function; the bare name would find this member and recurse
// without end.
bool ProgramRun::MendInterruptedInstall() { return app::MendInterruptedInstall(); }
bool ProgramRun::MakeWindow() { return program_.window.Create(instance_); }
// With no code given, the box shows the head and the message only; the -1 comes from RunInOrder.
void ProgramRun::ReportWindowFailed() { ShowFatalReport(program_, std::nullopt, text::kErrorWindowFailed); }
// More than a query: when no event is found, the call also tries to create the one a later
// instance will find.
bool ProgramRun::OnlyInstance() { return EnsureSingleInstance(base::ExecutableName()); }
void ProgramRun::TellAlreadyRunning() {
  base::ShowMessage(text::kAlreadyRunning, text::kNoticeTitle, MB_ICONINFORMATION);
}
void ProgramRun::StartWatch() { program_.window.Controls().SetTimerInterval(Timer::Watch, kWatchIntervalMs); }
// Uses the window's controls, so MakeWindow has to have succeeded; RunInOrder ends the run before
// this step otherwise.
void ProgramRun::AttachGame() { program_.game.Attach(game::AttachForm::StartUp, program_.window.Controls()); }
void ProgramRun::ShowVersion() { program_.window.About().ShowVersionLabel(); }
void ProgramRun::StartAboutCountdown() { program_.window.About().SetCountdown(ui::kAboutCountdownStart); }
void ProgramRun::ShowWindow() { program_.window.Show(instance_); }
void ProgramRun::SayProgramIsUp() { app::SayProgramIsUp(); }
// The loop's result travels back through RunInOrder and Run to wWinMain, which returns it after
// FinishRun.
int ProgramRun::RunMessageLoop() { return program_.window.RunMessageLoop(); }

}  // namespace ravkit::app
