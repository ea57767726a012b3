#include "app/Program.h"

#include <windows.h>

#include <string>

#include "app/FatalError.h"
#include "base/ApiBindingTable.h"
#include "base/ProgramPath.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "ui/MainWindow.h"

namespace ravkit::app {

namespace {

// The run a fatal report ends: the one program of this process, from its entry on.
Program* g_reportedProgram = nullptr;

}  // namespace

void InstallFatalReport(Program& program) {
  g_reportedProgram = &program;
  base::SetFatalReport(ReportFatalError);
}

void EndProgram(Program& program, int exitCode) {
  base::ReleaseApiBindings();
  program.window.Destroy();
  ::ExitProcess(static_cast<UINT>(exitCode));
}

bool EnsureSingleInstance(std::string_view identifier) {
  const std::string id = base::SingleInstanceIdentifier(
      identifier, {base::ProgramDirectory(), base::ExecutableName()});
  constexpr uint32_t kEventAllAccess = 0x1F0003;  // EVENT_ALL_ACCESS
  // The handle of a found event is kept: the process is about to end anyway.
  if (base::CallApi(base::Api::OpenEventA, kEventAllAccess, 0, id.c_str()) != 0) return false;
  // Never closed, signalled or waited on: it only has to exist for a later instance to find.
  // A failure leaves this instance running unguarded, which is what the user would rather have.
  (void)base::CallApi(base::Api::CreateEventA, 0, 0, 0, id.c_str());
  return true;
}

// The box must be the last thing the program does: the timers, the global keys and a running
// update check's result stop before it shows, so that nothing runs inside its message loop and
// stacks a second box on it.
void ReportFatalError(std::optional<int> code, std::string_view message) {
  if (g_reportedProgram != nullptr) g_reportedProgram->window.StopEvents();
  const std::string body = FatalErrorText(code, message);
  base::ShowMessage(body.c_str(), text::kErrorTitle, MB_ICONERROR);
  if (g_reportedProgram != nullptr) EndProgram(*g_reportedProgram, -1);
  ::ExitProcess(static_cast<UINT>(-1));
}

}  // namespace ravkit::app
