// The lock on a program folder's files: the Updater holds it while it places or puts back files,
// the program takes it before it mends an install that ended part-way, so that the program never
// undoes an install that is still going on. A named mutex of the system: it is let go when its
// holder ends, also by a crash.
#pragma once

#include <string>

#include "platform/Win32Handles.h"

namespace ravkit::install {

// The name under which a program folder is known to the lock and to the program's start signal:
// its final path as the system resolves it (links, short names and the letter case of a spelling
// resolved), so that every spelling of one folder names one lock. The spelling given when the
// folder cannot be opened. UTF-8, from the wide path, whatever the system's code page.
std::string FolderIdentity(const std::wstring& programFolder);

// The start of the name of the event that a program started after an install sets once its window
// is up: until then the install can still be undone (InstallUpdate.cpp). The whole name is this,
// "-" and 32 random hex digits, made new by that one install and handed to the program it starts in
// the environment variable kProgramUpVariable; no other run of the program sets it.
std::string ProgramUpEventName(const std::wstring& programFolder);
inline constexpr wchar_t kProgramUpVariable[] = L"RAVKIT_PROGRAM_UP";

class InstallLock {
 public:
  explicit InstallLock(const std::wstring& programFolder);
  ~InstallLock();
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;

  // Takes the lock when nobody holds it (or its holder ended without letting go); waits at most
  // timeoutMs for it, or until `cancel` (an event; none: nullptr) is raised. True when it is held.
  bool Take(unsigned long timeoutMs, void* cancel = nullptr);
  bool Held() const { return held_; }
  // Lets go of a held lock before the holder ends, so that a program started meanwhile can take it.
  void Release();

 private:
  KernelHandle allSessions_;  // taken first
  KernelHandle session_;      // the name the version before this one took alone
  bool held_ = false;
};

}  // namespace ravkit::install
