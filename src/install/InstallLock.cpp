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

// The name is ASCII (a prefix and hex digits): its wide form is its bytes widened.
InstallLock::InstallLock(const std::wstring& programFolder) {
  const std::string name = InstallLockName(FolderIdentity(programFolder));
  mutex_ = KernelHandle(::CreateMutexW(nullptr, FALSE, std::wstring(name.begin(), name.end()).c_str()));
}

InstallLock::~InstallLock() { Release(); }

void InstallLock::Release() {
  if (held_) ::ReleaseMutex(mutex_);
  held_ = false;
}

bool InstallLock::Take(unsigned long timeoutMs, void* cancel) {
  if (held_) return true;
  if (!mutex_) return false;
  HANDLE mutex = mutex_.Get();
  // Taken at once when free, also with the cancel already raised.
  const DWORD now = ::WaitForSingleObject(mutex, 0);
  if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED) return held_ = true;
  if (timeoutMs == 0) return false;
  return held_ = WaitOrCancel(&mutex, 1, timeoutMs, cancel) == WaitEnd::Signalled;
}

}  // namespace ravkit::install
