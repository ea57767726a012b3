// What every part of the program may ask of the program as a whole: where it lies, a message box,
// and the report of a failure it cannot go on after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravkit::base {

// Whether the executable's own path was read whole (platform/OwnPath.h). When it was not (the
// system gave no path, or one that names no folder), the program has no folder: ProgramDirectory
// is empty, and nothing may be made, changed or searched in a folder built from it.
bool ProgramPathIsWhole();
// The folder of the running executable (UTF-16, as the system names it), without a trailing
// backslash; empty when its path was not read whole.
const std::wstring& ProgramDirectory();
// The executable's file name as it lies on disk, such as "Ravkit.exe"; of a path not read whole,
// a name only (see KnownProgramPath).
const std::wstring& ExecutableName();

// A message box with no owner window, task-modal (see TaskModalStyle), as every box of the
// program but the self-closing no-server notice (update/). The texts are GBK; the box gets them
// converted from code page 936 (platform/WideText.h). Returns its result.
int ShowMessage(const char* message, const char* title, uint32_t style);
// The same with a text already wide: one that holds the system's own words, in any script.
int ShowMessage(const std::wstring& message, const char* title, uint32_t style);

// A failure the program cannot go on after (a system function the binding table cannot bind, a
// call that leaves the stack wrong) is reported from where it happens, deep below the program's
// entry. What the report shows and stops, and what it lets go of, is known only at the top (app/),
// which hands it in for the time its run lives; without one, the process simply ends with -1.
class FatalReport {
 public:
  // Shows the report and lets go of what the run holds; the process ends right after.
  virtual void Report(std::optional<int> code, std::string_view message) = 0;

 protected:
  ~FatalReport() = default;
};
// The report to run from now on; nullptr: none (the run that handed it in is over).
void SetFatalReport(FatalReport* report);

// Reports the failure ("错误") and ends the process with -1; never returns. The failing call has
// nothing to give back to its caller, and this build carries no exceptions that could take the
// failure up to the program's entry (they would link the unwinder, about a fifth of the exe), so
// this is the one place the process ends other than by leaving its entry.
[[noreturn]] void ReportFatalError(std::optional<int> code, std::string_view message);

}  // namespace ravkit::base
