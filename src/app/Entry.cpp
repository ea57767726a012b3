#include <windows.h>

#include "app/Program.h"
#include "base/ProgramServices.h"
#include "platform/SystemLibraries.h"

// The program takes no arguments and reads no settings. It ends here, whichever way its run went,
// also after a window that could not be made; only a failure found deep below, inside a call that
// cannot go on (base::ReportFatalError), ends the process from there, after the same finish.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  using namespace ravkit;
  platform::LoadLibrariesFromSystemFolderOnly();  // before anything loads one
  app::Program program;
  app::ProgramFatalReport fatalReport(program);
  // Without its own folder (a path not read whole) the program stays in the folder it was started in.
  if (base::ProgramPathIsWhole()) ::SetCurrentDirectoryW(base::ProgramDirectory().c_str());
  const int exitCode = app::Run(instance, program);
  app::FinishRun(program);
  // The runtime's exit follows: it ends the process, and with it a manifest fetch that may still
  // wait for its server on its own thread (the fetch holds its own share of what it uses).
  return exitCode;
}
