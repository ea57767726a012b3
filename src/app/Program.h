// The program as a whole: its one instance, its start, its two ends.
#pragma once

#include <optional>
#include <string_view>

namespace ravkit::app {

// Hands the program's two ends (below) to the parts that may end it (base::EndProgram and
// base::ReportFatalError).
void InstallProgramEnds();

// Frees what the binding table loaded, destroys the window, ends the process with the code.
[[noreturn]] void EndProgram(int exitCode);

// Returns only when no other instance holds the identifier; otherwise shows `notice` in an
// information box and ends the program with 0.
void EnsureSingleInstance(std::string_view identifier, const char* notice);

// Puts back the files of an install that ended part-way, before the window is made.
void MendInterruptedInstall();
// Tells an Updater that started this program after an install that the window is up, so that it
// makes the install final; nothing when no Updater waits.
void SayProgramIsUp();

// The start-up sequence, run once the window's controls exist and before it shows.
void OnMainWindowCreated();

}  // namespace ravkit::app
