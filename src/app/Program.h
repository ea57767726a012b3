// Program-wide facts and the ways the program ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/Texts.h"

namespace ravkit::app {

// The folder of the running executable, without a trailing backslash.
const std::string& ProgramDirectory();
// The executable's file name as it lies on disk, such as "Ravkit.exe".
const std::string& ExecutableName();

// Runs the cleanup once, frees what the binding table loaded, destroys the windows, exits.
[[noreturn]] void EndProgram(int exitCode);

// Runs the registered cleanup; later calls do nothing.
void ReleaseGlobals();

// Returns only when no other instance holds the identifier; otherwise ends the program with 0.
void EnsureSingleInstance(std::string_view identifier, bool showNotice,
                          const char* notice = text::kAlreadyRunningDefault, uint32_t icon = 64);

// Puts back the files of an install that ended part-way, before the window is made.
void MendInterruptedInstall();

// A message box with no owner window, task-modal as every box of the program. Returns its result.
int ShowMessage(const char* message, const char* title, uint32_t style);

}  // namespace ravkit::app
