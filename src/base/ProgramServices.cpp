/*
 * Serves program-wide requests from one cached reading of the executable's path, shows message
 * boxes and ends the process on a fatal error. Narrow texts for the boxes are converted through
 * BoundNarrowToWide, which calls the binding table. A fatal error first runs the registered
 * report, if there is one, and then exits.
 */
#include "base/ProgramServices.h"

#include <windows.h>

#include <utility>

#include "base/ProgramPath.h"
#include "base/ApiBindingTable.h"
#include "base/WideText.h"
#include "platform/OwnPath.h"

namespace ravkit::base {

namespace {

const OwnProgram& Own() {
  // Read once, on first use; the path accessors return references into this object, so they stay
  // valid while it lives.
  static const OwnProgram own = KnownProgramPath(platform::ReadOwnPath());
  return own;
}

// Borrowed, not owned: it must be cleared through SetFatalReport before the report object dies.
FatalReport* g_fatalReport = nullptr;

}  // namespace

int BoundNarrowToWide(unsigned codePage, unsigned long flags, const char* narrow, int narrowLength, wchar_t* wide,
                      int wideSize) {
  return static_cast<int>(CallApi(Api::MultiByteToWideChar, codePage, flags, narrow, narrowLength, wide, wideSize));
}

bool ProgramPathIsWhole() { return Own().whole; }
const std::wstring& ProgramDirectory() { return Own().path.directory; }
const std::wstring& ExecutableName() { return Own().path.executableName; }

int ShowMessage(const char* message, const char* title, uint32_t style) {
  return ::MessageBoxW(nullptr, WideText(message), WideText(title), TaskModalStyle(style));
}

int ShowMessage(const std::wstring& message, const char* title, uint32_t style) {
  // c_str() makes the box's text end at the first NUL in message.
  return ::MessageBoxW(nullptr, message.c_str(), WideText(title), TaskModalStyle(style));
}

void SetFatalReport(FatalReport* report) { g_fatalReport = report; }

void ReportFatalError(std::optional<int> code, std::string_view message) {
  // Taken off first: a failure inside the report itself ends the process at once, no second box.
  FatalReport* const report = std::exchange(g_fatalReport, nullptr);
  if (report != nullptr) report->Report(code, message);
  ::ExitProcess(static_cast<UINT>(-1));
}

}  // namespace ravkit::base
