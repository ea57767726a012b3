#include "app/Program.h"

#include <windows.h>

#include "app/FatalError.h"
#include "app/ProgramPath.h"
#include "common/Operations.h"
#include "platform/ApiBindingTable.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

namespace {

ProgramPath& Path() {
  static ProgramPath path = [] {
    char buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return SplitProgramPath(std::string_view(buffer, n));
  }();
  return path;
}

bool g_globalsReleased = false;

}  // namespace

const std::string& ProgramDirectory() { return Path().directory; }
const std::string& ExecutableName() { return Path().executableName; }

void ReleaseGlobals() {
  if (g_globalsReleased) return;
  g_globalsReleased = true;
  game::ReleaseProcessList();
  update::ReleaseManifestDocument();
}

void EndProgram(int exitCode) {
  ReleaseGlobals();
  platform::ReleaseApiBindings();
  ui::DestroyMainWindow();
  ::ExitProcess(static_cast<UINT>(exitCode));
}

int ShowMessage(const char* message, const char* title, uint32_t style) {
  return ::MessageBoxA(nullptr, message, title, TaskModalStyle(style));
}

void EnsureSingleInstance(std::string_view identifier, bool showNotice, const char* notice, uint32_t icon) {
  const std::string id = SingleInstanceIdentifier(identifier, Path());
  constexpr uint32_t kEventAllAccess = 0x1F0003;
  // The handle of a found event is kept: the process is about to end anyway.
  if (platform::CallApi(platform::Api::OpenEventA, kEventAllAccess, 0, id.c_str()) != 0) {
    if (showNotice) {
      ShowMessage(notice != nullptr ? notice : text::kAlreadyRunningDefault, text::kNoticeTitle,
                  icon != 0 ? icon : 64);
    }
    EndProgram(0);
  }
  // Never closed, signalled or waited on: it only has to exist for a later instance to find.
  // A failure leaves this instance running unguarded, which is what the user would rather have.
  (void)platform::CallApi(platform::Api::CreateEventA, 0, 0, 0, id.c_str());
}

[[noreturn]] void ReportFatalError(std::optional<int> code, std::string_view message) {
  const std::string body = FatalErrorText(code, message);
  ::MessageBoxA(nullptr, body.c_str(), text::kErrorTitle, TaskModalStyle(MB_ICONERROR));
  EndProgram(-1);
}

}  // namespace ravkit::app
