#include "install/LeftInstall.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "install/CopyTree.h"
#include "install/FileNameRules.h"
#include "install/InstallLock.h"
#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"

namespace ravkit::install {
namespace {

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

MendResult MendLeftInstall(const std::wstring& updaterFolder, const MendOptions& options) {
  if (!UpdaterFolderInProgramFolder(updaterFolder)) return {};
  // The Updater's folder, held as it is while the mend runs: one reached through a link is not this
  // program's (whoever can write the program folder could point it at any other), and nothing in it
  // is known to be this folder's install.
  const HeldFolder updater(updaterFolder);
  if (!updater.Own()) return {};
  const std::wstring programFolder = DirectoryOf(updaterFolder);
  const std::wstring backup = BackupFolder(updaterFolder);
  const std::wstring aside = AsideFolder(updaterFolder);
  const bool backupLeft = Exists(backup);
  if (Exists(aside)) {
    // A link in its place would have the running image renamed into whatever folder it names.
    if (!IsOwnFolder(aside)) return {backupLeft ? LeftInstall::FolderNotOwn : LeftInstall::Clear};
    if (!options.runningProgram.empty()) (void)EmptyFolder(aside);  // images of programs that have ended
  }
  if (!backupLeft) return {};
  if (!IsOwnFolder(backup)) return {LeftInstall::FolderNotOwn};

  InstallLock lock(programFolder);
  if (!lock.Take(options.lockWaitMs)) return {LeftInstall::BeingMended};
  Win32TreeFileSystem files(options.convert);
  files.ConfineTo(programFolder);
  bool replacesRunning = false;
  if (!options.runningProgram.empty()) {
    files.SetAsideFolder(aside);
    const std::wstring journal = JournalFile(backup);
    // A backup marked final is only removed: nothing of it is put back.
    replacesRunning = files.FileExists(journal) && !files.FileExists(FinalMark(backup)) &&
                      JournalNames(ReadJournal(files.ReadLines(journal), files), options.runningProgram);
  }
  if (!RestoreLeftBackup(files, programFolder, backup, LastComponent(updaterFolder))) return {LeftInstall::NotPutBack};
  return {LeftInstall::Clear, replacesRunning};
}

}  // namespace ravkit::install
