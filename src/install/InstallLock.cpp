#include "install/InstallLock.h"

#include <windows.h>

#include <string>

#include "common/WideUtf8.h"
#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"

namespace ravkit::install {

std::string FolderIdentity(const std::wstring& programFolder) {
  const FileHandle folder(::CreateFileW(programFolder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder.Valid()) return Utf8FromWide(programFolder);
  std::wstring path(1024, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(folder.Get(), path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return Utf8FromWide(programFolder);
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);  // the size it needs, its zero included
  }
  // Only hashed into a name: UTF-8 keeps every character apart. Worked out here, not by a system
  // conversion: the program converts code pages only through its binding table, and the Updater
  // shares this code.
  return Utf8FromWide(path);
}

std::string ProgramUpEventName(const std::wstring& programFolder) {
  return InstallLockName(FolderIdentity(programFolder)) + "-up";
}

namespace {

// The names are ASCII (a prefix and hex digits): their wide form is their bytes widened.
KernelHandle MakeMutex(const std::string& name) {
  return KernelHandle(::CreateMutexW(nullptr, FALSE, std::wstring(name.begin(), name.end()).c_str()));
}

// Taken at once when free, also with the cancel already raised.
bool TakeMutex(HANDLE mutex, unsigned long timeoutMs, void* cancel) {
  const DWORD now = ::WaitForSingleObject(mutex, 0);
  if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED) return true;
  if (timeoutMs == 0) return false;
  return WaitOrCancel(&mutex, 1, timeoutMs, cancel) == WaitEnd::Signalled;
}

}  // namespace

// Both names, so that neither another session's install nor one of the version before this one
// (an Updater of that version places the files of this one) is missed. An object of all sessions
// made by another user, which this one may not open, is not made here: the lock is then never
// taken, and nothing is mended or placed under that user's install.
InstallLock::InstallLock(const std::wstring& programFolder) {
  const std::string identity = FolderIdentity(programFolder);
  allSessions_ = MakeMutex(InstallLockNameOfAllSessions(identity));
  session_ = MakeMutex(InstallLockName(identity));
}

InstallLock::~InstallLock() { Release(); }

void InstallLock::Release() {
  if (held_) {
    ::ReleaseMutex(session_);
    ::ReleaseMutex(allSessions_);
  }
  held_ = false;
}

// Always in one order, all sessions' first: two takers never hold one each and wait for the other.
bool InstallLock::Take(unsigned long timeoutMs, void* cancel) {
  if (held_) return true;
  if (!allSessions_ || !session_) return false;
  const DWORD begun = ::GetTickCount();
  if (!TakeMutex(allSessions_.Get(), timeoutMs, cancel)) return false;
  const DWORD waited = ::GetTickCount() - begun;
  if (!TakeMutex(session_.Get(), waited >= timeoutMs ? 0 : timeoutMs - waited, cancel)) {
    ::ReleaseMutex(allSessions_);
    return false;
  }
  return held_ = true;
}

}  // namespace ravkit::install
