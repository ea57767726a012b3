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

ProgramFatalReport::ProgramFatalReport(Program& program) : program_(program) {
  base::SetFatalReport(this);
}

ProgramFatalReport::~ProgramFatalReport() { base::SetFatalReport(nullptr); }

void ProgramFatalReport::Report(std::optional<int> code, std::string_view message) {
  ShowFatalReport(program_, code, message);
  FinishRun(program_);
}

void ShowFatalReport(Program& program, std::optional<int> code, std::string_view message) {
  program.window.StopEvents();
  const std::string body = FatalErrorText(code, message);
  base::ShowMessage(body.c_str(), text::kErrorTitle, MB_ICONERROR);
}

void FinishRun(Program& program) {
  base::ReleaseApiBindings();
  program.window.Destroy();
}

bool EnsureSingleInstance(std::wstring_view identifier) {
  const std::wstring id = base::SingleInstanceIdentifier(
      identifier, {base::ProgramDirectory(), base::ExecutableName()});
  constexpr uint32_t kEventAllAccess = 0x1F0003;  // EVENT_ALL_ACCESS
  // The handle of a found event is kept: the process is about to end anyway.
  if (base::CallApi(base::Api::OpenEventW, kEventAllAccess, 0, id.c_str()) != 0) return false;
  // Never closed, signalled or waited on: it only has to exist for a later instance to find.
  // A failure leaves this instance running unguarded, which is what the user would rather have.
  (void)base::CallApi(base::Api::CreateEventW, 0, 0, 0, id.c_str());
  return true;
}

}  // namespace ravkit::app
