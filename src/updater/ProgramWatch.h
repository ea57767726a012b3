// The main program that started the Updater, found by its executable's path: the Updater places no
// file while it still runs (the command line names no process, only the program's file name).
#pragma once

#include <string>

namespace ravkit::updater {

// Whether a process other than this one runs the executable at programPath.
bool ProgramRuns(const std::wstring& programPath);

// Waits until no process runs the executable at programPath; true when none does (at once or
// within timeoutMs). A raised `cancel` (an event) ends the wait with false.
bool WaitForProgramToEnd(const std::wstring& programPath, unsigned long timeoutMs, void* cancel);

}  // namespace ravkit::updater
