#include "app/RunOrder.h"

namespace ravkit::app {

int RunInOrder(RunSteps& steps) {
  if (!steps.MendInterruptedInstall()) return 0;
  if (!steps.MakeWindow()) {
    steps.ReportWindowFailed();
    return -1;
  }
  // The start-up sequence: once every control exists and before any input is handled, and before
  // the window was ever shown.
  if (!steps.OnlyInstance()) {
    // This program's files work (its window was made): an install waiting for it may stand. It is
    // the other instance's guard that keeps this run from going on, not the files.
    steps.SayProgramIsUp();
    steps.TellAlreadyRunning();
    return 0;
  }
  steps.StartWatch();
  steps.AttachGame();
  steps.ShowVersion();
  steps.StartAboutCountdown();
  steps.ShowWindow();
  steps.SayProgramIsUp();
  return steps.RunMessageLoop();
}

}  // namespace ravkit::app
