// The download manager window of update.exe: it checks the command line, shows the download's row
// and its progress, then runs the install on the window's thread.
#pragma once

#include <windows.h>


namespace ravkit::updater {

// Creates the window and runs its message loop; the result is the exit code.
int RunDownloadWindow(HINSTANCE instance);

}  // namespace ravkit::updater
