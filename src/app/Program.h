// The program as a whole (Win32 side): what it keeps for its run, its one instance, its run, its
// ends.
#pragma once

#include <optional>
#include <string_view>

#include <windows.h>

#include "base/ProgramServices.h"
#include "features/BoxFeatures.h"
#include "features/SessionGameAccess.h"
#include "game/Game.h"
#include "game/SystemGameHost.h"
#include "ui/MainWindow.h"
#include "update/UpdateCheck.h"

namespace ravkit::app {

// Everything the program keeps for its run, made in its entry and kept until it ends: the game it
// attaches to through the system, the four features over it, the update check, and the window that
// runs them.
struct Program {
  game::SystemGameHost gameHost;
  game::Game game{gameHost};
  features::SessionGameAccess gameAccess{game.Session()};
  features::BoxFeatures features{gameAccess};
  update::UpdateCheck updateCheck;
  ui::MainWindow window{{game, features, updateCheck}};
};

// The program's fatal report, handed to base (base::ReportFatalError) for as long as this object
// lives: it stops the window's events, shows the report (app/FatalError.h) and finishes the run;
// base then ends the process with -1.
class ProgramFatalReport final : public base::FatalReport {
 public:
  explicit ProgramFatalReport(Program& program);
  ~ProgramFatalReport();
  ProgramFatalReport(const ProgramFatalReport&) = delete;
  ProgramFatalReport& operator=(const ProgramFatalReport&) = delete;

  void Report(std::optional<int> code, std::string_view message) override;

 private:
  Program& program_;
};

// Shows the fatal report's box for `program`, once its timers, global keys and a running update
// check's result have stopped, so that nothing runs inside the box's message loop and stacks a
// second box on it. Returns when the box is closed.
void ShowFatalReport(Program& program, std::optional<int> code, std::string_view message);

// Lets go of what the run holds: frees what the binding table loaded, destroys the window. The
// last thing of a run, whichever way it ends; the entry then returns the exit code.
void FinishRun(Program& program);

// True when no other instance holds the identifier; otherwise shows `notice` in an information
// box, and this run is to end (with 0).
bool EnsureSingleInstance(std::wstring_view identifier);

// Puts back the files of an install that ended part-way, before the window is made. False when
// what it put back was this program's own file: that one has been started in this run's place,
// and this run is to end (with 0).
bool MendInterruptedInstall();
// Tells an Updater that started this program after an install that the window is up, so that it
// makes the install final; nothing when no Updater waits.
void SayProgramIsUp();

// The run, from the mending of an interrupted install to the end of the message loop, in the order
// of RunInOrder (app/RunOrder.h); the exit code.
int Run(HINSTANCE instance, Program& program);

}  // namespace ravkit::app
