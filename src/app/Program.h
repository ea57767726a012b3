// The program as a whole (Win32 side): what it keeps for its run, its one instance, its run, its
// ends.
#pragma once

#include <optional>
#include <string_view>

#include <windows.h>

#include "features/BoxFeatures.h"
#include "features/SessionGameAccess.h"
#include "game/Game.h"
#include "ui/MainWindow.h"
#include "update/UpdateCheck.h"

namespace ravkit::app {

// Everything the program keeps for its run, made in its entry and kept until it ends: the game it
// attaches to, the four features over it, the update check, and the window that runs them.
struct Program {
  game::Game game;
  features::SessionGameAccess gameAccess{game.Session()};
  features::BoxFeatures features{gameAccess};
  update::UpdateCheck updateCheck;
  ui::MainWindow window{{game, features, updateCheck}};
};

// Hands the program's fatal report (app/FatalError.h), which ends `program`, to the parts that may
// need it (base::ReportFatalError).
void InstallFatalReport(Program& program);

// Frees what the binding table loaded, destroys the window, ends the process with the code.
[[noreturn]] void EndProgram(Program& program, int exitCode);

// True when no other instance holds the identifier; otherwise shows `notice` in an information
// box, and this run is to end (with 0).
bool EnsureSingleInstance(std::string_view identifier);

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
