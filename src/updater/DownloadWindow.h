// The download manager window of update.exe and its handlers: it checks the command line,
// builds the task row, starts the download and shows its progress, then hands the install step
// to the UI thread.
#pragma once

#include <windows.h>

#include "updater/TransferEngine.h"

namespace ravkit::updater {

// Creates the window and runs its message loop; the result is the exit code.
int RunDownloadWindow(HINSTANCE instance);

void OnDownloadWindowCreated();
void StartDownloadTask(int task);
int OnTransferNotice(NoticeCode code, TransferHandle handle);
bool OnDownloadWindowClosing();

}  // namespace ravkit::updater
