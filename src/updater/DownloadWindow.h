// The download manager window of update.exe: it checks the command line, shows the download's row
// and its progress, then shows the install, whose steps run on a thread of their own, and the
// Updater's end.
#pragma once

#include <windows.h>


namespace ravkit::updater {

// Creates the window and runs its message loop; the result is the exit code.
int RunDownloadWindow(HINSTANCE instance);

}  // namespace ravkit::updater
