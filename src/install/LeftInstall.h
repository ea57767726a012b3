// An install that ended part-way (a crash, a power cut) leaves its backup with a journal in the
// Updater's folder. Both programs put it back before they do anything else, in this one way: the
// program at its start, the Updater before it downloads.
#pragma once

#include <string>

#include "platform/WideText.h"

namespace ravkit::install {

enum class LeftInstall {
  Clear,         // none was left (or none that is known to be this folder's), or it is all put back
  BeingMended,   // the install lock is held: an Updater is placing files, or the program mends
  FolderNotOwn,  // a backup is left, but a work folder of it is a link or a file: nothing behind it
                 // is touched, nothing is put back, the backup stays
  NotPutBack,    // not every file could be put back: the backup and its journal stay
};

struct MendOptions {
  // How long the install lock is waited for.
  unsigned long lockWaitMs = 0;
  // Reads the journal an older version wrote in GBK.
  platform::NarrowToWide convert = platform::SystemNarrowToWide;
  // The running program's file name in the program folder, when its own image may be among the
  // files put back: it is then renamed into the aside folder (AsideFolder), which is emptied of the
  // images of programs that have ended first. Empty: no running image is replaced.
  std::wstring runningProgram;
};

struct MendResult {
  LeftInstall state = LeftInstall::Clear;
  bool runningProgramPutBack = false;  // the running program's own file was replaced by the old one
};

// Mends the program folder above `updaterFolder` (P\升级文件). Nothing is done unless that folder is
// named 升级文件, lies inside another folder and is a folder of its own (not a link); the backup
// and the aside folder must be folders of their own too. Every change stays inside the program
// folder and goes through no link (Win32TreeFileSystem::ConfineTo).
MendResult MendLeftInstall(const std::wstring& updaterFolder, const MendOptions& options);

}  // namespace ravkit::install
