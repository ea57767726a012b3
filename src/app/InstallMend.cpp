#include "app/Program.h"

#include <windows.h>

#include <string>
#include <string_view>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "install/InstallLock.h"
#include "install/InstallPaths.h"
#include "install/LeftInstall.h"
#include "platform/ProcessStart.h"
#include "platform/Win32Handles.h"

namespace ravkit::app {
namespace {

// Starts this program's file again (the one just put back), before any window.
void StartAgain() {
  (void)platform::StartProgramFile(base::ProgramDirectory() + L"\\" + base::ExecutableName(), 0);
}

}  // namespace

// An install that ended part-way (a crash, a power cut) left its backup with a journal: the old
// files are put back before the window shows, whatever version the half-installed folder now
// holds. Quiet when it works; one box when it cannot, and the backup then stays for the next start.
// Never while an Updater is placing files in this folder (it holds the install lock), and never
// when the program's own path could not be read whole: then no folder is known to be this one.
bool MendInterruptedInstall() {
  if (!base::ProgramPathIsWhole()) return true;
  install::MendOptions options;
  // A journal of the version before this one is GBK: read through the binding table's conversion,
  // as every code-page conversion of the program is.
  options.convert = base::BoundNarrowToWide;
  // This program's own file is among those put back when the install had replaced it: the running
  // image is renamed aside, and the program put back is started in its place.
  options.runningProgram = base::ExecutableName();
  const install::MendResult mend = install::MendLeftInstall(install::UpdaterFolderOf(base::ProgramDirectory()), options);
  switch (mend.state) {
    case install::LeftInstall::Clear:
      break;
    case install::LeftInstall::BeingMended:
      return true;  // it is the Updater's to finish or undo
    case install::LeftInstall::FolderNotOwn:
      base::ShowMessage(text::kInstallWorkFolderNotOwn, text::kNoticeTitle, MB_OK | MB_ICONWARNING);
      return true;
    case install::LeftInstall::NotPutBack:
      base::ShowMessage(text::kInstallNotMended, text::kNoticeTitle, MB_OK | MB_ICONWARNING);
      return true;
  }
  if (!mend.runningProgramPutBack) return true;
  // Started or not, this run ends: it would go on with the files it was started from.
  StartAgain();
  return false;
}

// Only a run started by an install says it, and only to that install: the event's name came in the
// environment and must be one of this folder's. The name is then dropped from the environment, so
// that no program this run starts (an Updater) inherits it.
void SayProgramIsUp() {
  wchar_t name[256] = {};
  const DWORD length = ::GetEnvironmentVariableW(install::kProgramUpVariable, name, sizeof name / sizeof name[0]);
  if (length == 0 || length >= sizeof name / sizeof name[0]) return;
  (void)::SetEnvironmentVariableW(install::kProgramUpVariable, nullptr);
  if (!base::ProgramPathIsWhole()) return;
  if (!install::IsOwnProgramUpName(std::wstring_view(name, length), install::ProgramUpEventName(base::ProgramDirectory()))) {
    return;
  }
  // A named event: opened through the binding table, as every named event of the program is.
  const uint32_t opened = base::CallApi(base::Api::OpenEventW, EVENT_MODIFY_STATE, 0, static_cast<const wchar_t*>(name));
  const KernelHandle up(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(opened)));
  if (up) (void)::SetEvent(up.Get());
}

}  // namespace ravkit::app
