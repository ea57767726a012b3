// The steps of a run on the running system (app/RunOrder.h), over the program's parts.
#pragma once

#include <windows.h>

#include "app/Program.h"
#include "app/RunOrder.h"

namespace ravkit::app {

class ProgramRun final : public RunSteps {
 public:
  ProgramRun(HINSTANCE instance, Program& program) : instance_(instance), program_(program) {}

  bool MendInterruptedInstall() override;
  bool MakeWindow() override;
  void ReportWindowFailed() override;
  bool OnlyInstance() override;
  void TellAlreadyRunning() override;
  void StartWatch() override;
  void AttachGame() override;
  void ShowVersion() override;
  void StartAboutCountdown() override;
  void ShowWindow() override;
  void SayProgramIsUp() override;
  int RunMessageLoop() override;

 private:
  HINSTANCE instance_;
  Program& program_;
};

}  // namespace ravkit::app
