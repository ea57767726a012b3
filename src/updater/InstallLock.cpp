#include "updater/InstallLock.h"

#include <windows.h>

#include "updater/UpdaterPaths.h"
#include "updater/Win32TreeFileSystem.h"

namespace ravkit::updater {

InstallLock::InstallLock(const std::string& programFolder)
    : mutex_(::CreateMutexA(nullptr, FALSE, InstallLockName(programFolder).c_str())) {}

InstallLock::~InstallLock() {
  if (held_) ::ReleaseMutex(mutex_);
}

bool InstallLock::Take(unsigned long timeoutMs) {
  if (held_) return true;
  if (!mutex_) return false;
  HANDLE mutex = mutex_.Get();
  const DWORD start = ::GetTickCount();
  for (;;) {
    const DWORD waited = ::GetTickCount() - start;
    const DWORD left = waited >= timeoutMs ? 0 : timeoutMs - waited;
    const DWORD result = ::MsgWaitForMultipleObjects(1, &mutex, FALSE, left, QS_ALLINPUT);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0) return held_ = true;
    if (result != WAIT_OBJECT_0 + 1) return false;  // the time is up
    (void)ProcessPendingMessages();
  }
}

}  // namespace ravkit::updater
