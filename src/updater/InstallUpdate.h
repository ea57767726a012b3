// The install after a complete download, done on disk (updater/InstallJob.h gives its steps and
// says how it ended): verify the publisher's release statement, wait for the program to end and
// take the install lock, unpack into a freshly emptied unpack folder, copy over the main program's
// folder as one step, start the new program. The steps run on a thread of their own; the end of
// the whole Updater is shown by ConcludeUpdate on the window's thread.
#pragma once

#include <optional>
#include <string>

#include "platform/Win32Handles.h"
#include "updater/InstallJob.h"
#include "updater/SignatureCheck.h"
#include "updater/UpdaterEnd.h"

namespace ravkit::updater {

struct InstallRequest {
  std::wstring updaterFolder;  // the folder that holds update.exe, "升级文件" in the program folder
  int task = 1;
  std::string archiveUrl;      // command-line item 2 (GBK); its signature is at this URL + ".sig"
  std::wstring programName;    // command-line item 5
  // A line for the window's log, called on the steps' thread; it must not wait for the window.
  // Wide: it may name the program.
  void (*appendLog)(void* context, const std::wstring& line) = nullptr;
  void* logContext = nullptr;
  // An event raised when the window is closed: a step that waits ends its wait, and the steps end
  // as RunInstall decides for a cancel. None: nullptr.
  void* cancel = nullptr;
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
EarlierInstall RestoreInterruptedInstall(const std::wstring& updaterFolder);

// Starts the main program `programName` of the folder above updaterFolder, as after an install.
void RestartProgram(const std::wstring& updaterFolder, const std::wstring& programName);

// Runs the install's steps in their order; never shows a box, never starts a program again: the
// end says which. For the install's own thread.
UpdaterEnd InstallOnDiskInOrder(InstallRequest& request);

// The one place the Updater's end shows, once, as it ends: the end's box (answered when it
// returns), then the program `programName` started where the end says so, and only from a known
// folder (updaterFolder not empty). On the window's thread.
void ConcludeUpdate(UpdaterEnd end, const std::wstring& updaterFolder, const std::wstring& programName);

}  // namespace ravkit::updater
