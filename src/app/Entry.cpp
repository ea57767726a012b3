#include <windows.h>

#include "app/Program.h"
#include "base/ProgramServices.h"
#include "platform/SystemLibraries.h"

// The program takes no arguments and reads no settings. It ends here, whichever way its run went;
// only a fatal report (app/FatalError.h) ends it from where the failure was found.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  using namespace ravkit;
  platform::LoadLibrariesFromSystemFolderOnly();  // before anything loads one
  app::Program program;  // lives until the process ends, past the window
  app::InstallFatalReport(program);
  // Without its own folder (a path not read whole) the program stays in the folder it was started in.
  if (base::ProgramPathIsWhole()) ::SetCurrentDirectoryA(base::ProgramDirectory().c_str());
  app::EndProgram(program, app::Run(instance, program));
}
