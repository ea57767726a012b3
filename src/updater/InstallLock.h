// The lock on a program folder's files: the Updater holds it while it places or puts back files,
// the program takes it before it mends an install that ended part-way, so that the program never
// undoes an install that is still going on. A named mutex of the system: it is let go when its
// holder ends, also by a crash.
#pragma once

#include <string>

#include "platform/Win32Handles.h"

namespace ravkit::updater {

class InstallLock {
 public:
  explicit InstallLock(const std::string& programFolder);
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // Takes the lock when nobody holds it (or its holder ended without letting go); waits at most
  // timeoutMs for it, answering the window's messages meanwhile (a close of the window ends the
  // wait: QuitRequested tells). True when it is held.
  bool Take(unsigned long timeoutMs);
  bool Held() const { return held_; }
  // Lets go of a held lock before the holder ends, so that a program started meanwhile can take it.
  void Release();

 private:
  KernelHandle mutex_;
  bool held_ = false;
};

}  // namespace ravkit::updater
