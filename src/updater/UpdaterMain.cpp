// update.exe: downloads the archive named on its command line, installs it over the main
// program's folder and starts the program again.
#include <windows.h>
#include <commctrl.h>

#include "platform/SystemLibraries.h"
#include "updater/DownloadWindow.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  ravkit::platform::LoadLibrariesFromSystemFolderOnly();  // before anything loads one
  (void)ravkit::platform::InitCommonControls6(ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES);
  return ravkit::updater::RunDownloadWindow(instance);
}
