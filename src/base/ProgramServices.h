// What every part of the program may ask of the program as a whole: where it lies, a message box,
// and the report of a failure it cannot go on after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravkit::base {

// Whether the executable's own path was read whole (platform/OwnPath.h). When it was not (a
// character of it has no GBK form, or the system gave no path), the program has no folder:
// ProgramDirectory is empty, and nothing may be made, changed or searched in a folder built from it.
bool ProgramPathIsWhole();
// The folder of the running executable, without a trailing backslash; empty when its path was
// not read whole.
const std::string& ProgramDirectory();
// The executable's file name as it lies on disk, such as "Ravkit.exe"; of a path not read whole,
// as far as GBK writes it (see KnownProgramPath), a name only.
const std::string& ExecutableName();

// A message box with no owner window, task-modal (see TaskModalStyle), as every box of the
// program but the self-closing no-server notice (update/). Returns its result.
int ShowMessage(const char* message, const char* title, uint32_t style);

// A failure the program cannot go on after (a system function the binding table cannot bind, a
// call that leaves the stack wrong) is reported from where it happens, deep below the program's
// entry. How the report ends the program (what it stops first, what it frees) is known only at the
// top (app/), which hands it in at start-up; before that, the process simply ends with -1.
using FatalReport = void (*)(std::optional<int> code, std::string_view message);
void SetFatalReport(FatalReport report);

// Reports the failure ("错误") and ends the program with -1; never returns.
[[noreturn]] void ReportFatalError(std::optional<int> code, std::string_view message);

}  // namespace ravkit::base
