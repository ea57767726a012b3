#include "app/Program.h"

#include <windows.h>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "install/CopyTree.h"
#include "install/FileNameRules.h"
#include "install/InstallLock.h"
#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"
#include "platform/ProcessStart.h"
#include "platform/Win32Handles.h"

namespace ravkit::app {
namespace {

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether a journal line names this very executable (a line is "<what>\t<path>").
bool NamesThisProgram(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos &&
        install::SameComponent(std::string_view(line).substr(tab + 1), base::ExecutableName())) {
      return true;
    }
  }
  return false;
}

// Starts this program's file again (the one just put back), before any window.
void StartAgain() {
  const std::string path = base::ProgramDirectory() + "\\" + base::ExecutableName();
  (void)platform::StartProgram(path, "\"" + path + "\"", 0);
}

}  // namespace

// An install that ended part-way (a crash, a power cut) left its backup with a journal: the old
// files are put back before the window shows, whatever version the half-installed folder now
// holds. Quiet when it works; one box when it cannot, and the backup then stays for the next start.
// Never while an Updater is placing files in this folder (it holds the install lock), and never
// when the program's own path could not be read whole: then no folder is known to be this one.
bool MendInterruptedInstall() {
  if (!base::ProgramPathIsWhole()) return true;
  const std::string updaterFolder = install::UpdaterFolderOf(base::ProgramDirectory());
  // A work folder reached through a link is not this program's: whoever can write the program's
  // folder could point it at any other, and what is emptied or put back there would be that one's.
  if (!IsFolder(updaterFolder)) return true;
  if (!install::IsOwnFolder(updaterFolder)) return true;
  const std::string backup = install::BackupFolder(updaterFolder);
  const std::string aside = install::AsideFolder(updaterFolder);
  if (IsFolder(aside)) (void)install::EmptyFolder(aside);  // images of programs that have ended; never a link's
  if (!IsFolder(backup)) return true;

  install::InstallLock lock(base::ProgramDirectory());
  if (!lock.Take(0)) return true;  // an install is going on: it is the Updater's to finish or undo
  install::Win32TreeFileSystem files;
  // This program's own file is among those put back when the install had replaced it: the running
  // image is renamed aside, and the program put back is started in its place.
  files.SetAsideFolder(aside);
  const std::string journal = install::JournalFile(backup);
  const bool replacesThisProgram = files.FileExists(journal) && NamesThisProgram(files.ReadLines(journal));
  if (!install::RestoreLeftBackup(files, base::ProgramDirectory(), backup, install::kUpdaterFolderName)) {
    base::ShowMessage(text::kInstallNotMended, text::kNoticeTitle, MB_OK | MB_ICONWARNING);
    return true;
  }
  if (!replacesThisProgram) return true;
  // Started or not, this run ends: it would go on with the files it was started from.
  StartAgain();
  return false;
}

// Only a run started by an install says it, and only to that install: the event's name came in the
// environment and must be one of this folder's. The name is then dropped from the environment, so
// that no program this run starts (an Updater) inherits it.
void SayProgramIsUp() {
  char name[256] = {};
  const DWORD length = ::GetEnvironmentVariableA(install::kProgramUpVariable, name, sizeof name);
  if (length == 0 || length >= sizeof name) return;
  (void)::SetEnvironmentVariableA(install::kProgramUpVariable, nullptr);
  if (!base::ProgramPathIsWhole()) return;
  const std::string mine = install::ProgramUpEventName(base::ProgramDirectory()) + "-";
  if (std::string_view(name, length).substr(0, mine.size()) != mine || length == mine.size()) return;
  // A named event: opened through the binding table, as every named event of the program is.
  const uint32_t opened = base::CallApi(base::Api::OpenEventA, EVENT_MODIFY_STATE, 0, name);
  const KernelHandle up(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(opened)));
  if (up) (void)::SetEvent(up.Get());
}

}  // namespace ravkit::app
