/*
 * Holds a named Windows mutex, which belongs to the thread that took it, so Take and Release must
 * run on the same thread.
 */
#include "updater/InstallLock.h"

#include <windows.h>

#include "updater/UpdaterPaths.h"
#include "updater/Win32TreeFileSystem.h"

namespace ravkit::updater {

InstallLock::InstallLock(const std::string& programFolder)
    : mutex_(::CreateMutexA(nullptr, FALSE, InstallLockName(programFolder).c_str())) {}

InstallLock::~InstallLock() { Release(); }

void InstallLock::Release() {
  if (held_) ::ReleaseMutex(mutex_);
  held_ = false;
}

bool InstallLock::Take(unsigned long timeoutMs) {
  // The mutex counts repeated waits by its owner; returning here keeps one Release enough.
  if (held_) return true;
  if (!mutex_) return false;
  HANDLE mutex = mutex_.Get();
  // Taken at once when free, also with the window already closed.
  const DWORD now = ::WaitForSingleObject(mutex, 0);
  if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED) return held_ = true;
  if (timeoutMs == 0) return false;
  // Any other end of the wait leaves held_ false.
  return held_ = WaitAnsweringWindow(&mutex, 1, timeoutMs) == WaitEnd::Signalled;
}

}  // namespace ravkit::updater
