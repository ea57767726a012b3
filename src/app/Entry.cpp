#include <windows.h>

#include "app/FatalError.h"
#include "app/Program.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "platform/SystemLibraries.h"
#include "ui/MainWindow.h"
#include "update/UpdateCheck.h"

// The program takes no arguments and reads no settings.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace ravkit;
  platform::LoadLibrariesFromSystemFolderOnly();  // before anything loads one
  app::InstallProgramEnds();
  // Without its own folder (a path not read whole) the program stays in the folder it was started in.
  if (base::ProgramPathIsWhole()) ::SetCurrentDirectoryA(base::ProgramDirectory().c_str());
  app::MendInterruptedInstall();
  update::UpdateCheck updateCheck;
  if (!ui::CreateMainWindow(instance, app::OnMainWindowCreated, updateCheck)) {
    app::ReportFatalError(std::nullopt, text::kErrorWindowFailed);
  }
  app::SayProgramIsUp();
  const int code = ui::RunMessageLoop();
  app::EndProgram(code);
}
