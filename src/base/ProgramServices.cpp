#include "base/ProgramServices.h"

#include <windows.h>

#include <utility>

#include "base/ApiBindingTable.h"
#include "base/ProgramPath.h"
#include "platform/OwnPath.h"

namespace ravkit::base {

namespace {

// The program's own path is converted through the binding table, as every code-page conversion of
// the program is.
int BoundWideToNarrow(UINT codePage, DWORD flags, const wchar_t* wide, int wideLength, char* narrow, int narrowSize,
                      BOOL* usedDefault) {
  return static_cast<int>(CallApi(Api::WideCharToMultiByte, codePage, flags, wide, wideLength, narrow, narrowSize,
                                  nullptr, usedDefault));
}

const OwnProgram& Own() {
  static const OwnProgram own = KnownProgramPath(platform::ReadOwnPath(BoundWideToNarrow));
  return own;
}

FatalReport* g_fatalReport = nullptr;

}  // namespace

bool ProgramPathIsWhole() { return Own().whole; }
const std::string& ProgramDirectory() { return Own().path.directory; }
const std::string& ExecutableName() { return Own().path.executableName; }

int ShowMessage(const char* message, const char* title, uint32_t style) {
  return ::MessageBoxA(nullptr, message, title, TaskModalStyle(style));
}

void SetFatalReport(FatalReport* report) { g_fatalReport = report; }

void ReportFatalError(std::optional<int> code, std::string_view message) {
  // Taken off first: a failure inside the report itself ends the process at once, no second box.
  FatalReport* const report = std::exchange(g_fatalReport, nullptr);
  if (report != nullptr) report->Report(code, message);
  ::ExitProcess(static_cast<UINT>(-1));
}

}  // namespace ravkit::base
