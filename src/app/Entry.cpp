#include <windows.h>

#include "app/FatalError.h"
#include "app/Program.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "platform/SystemLibraries.h"
#include "ui/MainWindow.h"

namespace {

using namespace ravkit;

// The run from the mending of an interrupted install to the end of the message loop; the exit code.
int Run(HINSTANCE instance, app::Program& program) {
  if (!app::MendInterruptedInstall()) return 0;  // the file put back runs in this run's place
  if (!ui::CreateMainWindow(instance, {program.game, program.features, program.updateCheck})) {
    app::ReportFatalError(std::nullopt, text::kErrorWindowFailed);
  }
  if (!app::OnMainWindowCreated(program)) return 0;  // another instance runs
  ui::ShowMainWindow(instance);
  app::SayProgramIsUp();
  return ui::RunMessageLoop();
}

}  // namespace

// The program takes no arguments and reads no settings. It ends here, whichever way its run went;
// only a fatal report (app/FatalError.h) ends it from where the failure was found.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  platform::LoadLibrariesFromSystemFolderOnly();  // before anything loads one
  app::InstallFatalReport();
  // Without its own folder (a path not read whole) the program stays in the folder it was started in.
  if (base::ProgramPathIsWhole()) ::SetCurrentDirectoryA(base::ProgramDirectory().c_str());
  app::Program program;  // lives until the process ends, past the window
  app::EndProgram(Run(instance, program));
}
