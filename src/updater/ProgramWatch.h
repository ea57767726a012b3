// The main program that started the Updater, found by its executable's path: the Updater places no
// file while it still runs (the command line names no process, only the program's file name).
#pragma once

#include <string>

namespace ravkit::updater {

// Whether a process other than this one runs the executable at programPath.
bool ProgramRuns(const std::string& programPath);

// Waits until no process runs the executable at programPath, answering the window's messages
// meanwhile; true when none does (at once or within timeoutMs). A close of the window ends the
// wait with false (QuitRequested tells).
bool WaitForProgramToEnd(const std::string& programPath, unsigned long timeoutMs);

}  // namespace ravkit::updater
