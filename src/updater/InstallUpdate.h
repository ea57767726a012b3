// The install step after a complete download: verify the publisher's release statement, unpack
// into a freshly emptied unpack folder, copy over the main program's folder as one step, restart
// the program, end.
#pragma once

#include <optional>
#include <string>

#include "platform/Win32Handles.h"
#include "updater/SignatureCheck.h"

namespace ravkit::updater {

struct InstallRequest {
  std::string updaterFolder;  // the folder that holds update.exe, "升级文件" in the program folder
  int task = 1;
  std::string archiveUrl;     // command-line item 2; its signature is at this URL + ".sig"
  std::string programName;    // command-line item 5
  void (*appendLog)(void* context, const std::string& line) = nullptr;  // a line for the window's log
  void* logContext = nullptr;
  // The downloaded archive as the download left it: still open against writers (none: opened here),
  // and the SHA-256 of what it holds, made as it arrived (none: read here).
  FileHandle archive;
  std::optional<Sha256Digest> archiveSha256;
};

// What became of a backup that an Updater left when it ended part-way.
enum class EarlierInstall {
  Clear,            // none was left, or its files are all put back
  BeingMended,      // the program holds the install lock (it mends the folder itself); the install's
                    // copy puts a backup still left back before it copies anything
  NotPutBack,       // not every file could be put back: the backup and its journal stay
};

// Puts back the program folder's files from a backup that an Updater left when it ended part-way.
EarlierInstall RestoreInterruptedInstall(const std::string& updaterFolder);

// Starts the main program `programName` of the folder above updaterFolder, as after an install.
void RestartProgram(const std::string& updaterFolder, const std::string& programName);

// How an install ended. The Updater ends after each (exit code 0); the box of a refusal has been
// answered by then.
enum class InstallOutcome {
  Installed,       // the new version came up and the install is final
  Refused,         // nothing of it stays (refused, or undone); the program was started again
  Cancelled,       // the window was closed before anything was placed: nothing is started
  ProgramRunning,  // the program did not end: nothing was placed, and it is not started again
  NotFinal,        // the new version came up, but its backup could be neither renamed final nor
                   // marked: the program's next start puts the old version back
};

InstallOutcome InstallUpdate(InstallRequest request);

}  // namespace ravkit::updater
