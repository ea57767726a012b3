// The install after a complete download, as one list of steps in their order: check the
// publisher's statement, unpack, wait for the program to end and take the install lock, place the
// files, start the new program and wait for its sign of life, then make the install final or put
// the old files back. The steps are done through InstallSteps (on Windows by
// updater/InstallUpdate.cpp; by fakes in tests); the job decides, in this one place, how the
// install ends: which box is shown and whether the program is started again. Portable.
#pragma once

#include "install/CopyTree.h"

namespace ravkit::updater {

// How an install ended. The Updater ends after each (exit code 0).
enum class InstallOutcome {
  Installed,       // the new version came up and the install is final
  Refused,         // nothing of it stays (refused, or undone); the program is started again
  Cancelled,       // the window was closed before anything was placed: nothing is started
  ProgramRunning,  // the program did not end: nothing was placed, and it is not started again
  NotFinal,        // the new version came up, but its backup could be neither renamed final nor
                   // marked: a box says that the program's next start puts the old version back
};

// What the publisher's statement says of the downloaded archive.
enum class StatementCheck { Install, NotSigned, NotNewer, VersionUnreadable, Cancelled };

// What became of the new program started after the files were placed.
enum class NewProgram {
  CameUp,       // it said its window is up
  NotWatched,   // the signal could not be made, so nothing could tell: it was started as after
                // any install, and the install stands
  DidNotComeUp  // it ended, or was ended, without a sign of life
};

class InstallSteps {
 public:
  virtual ~InstallSteps() = default;
  virtual StatementCheck CheckStatement() = 0;
  // Into the unpack folder, emptied first, with every folder on the way its own (no link): false
  // when it cannot be, or the archive cannot be unpacked whole.
  virtual bool Unpack() = 0;
  virtual void EmptyUnpackFolder() = 0;
  // The download file, closed and removed.
  virtual void RemoveArchive() = 0;
  // Until the program that started the Updater has ended and the install lock is taken; a close
  // of the window ends the waits at once. False when either did not happen in time.
  virtual bool WaitForProgramAndLock() = 0;
  virtual void ReleaseLock() = 0;
  // Whether the window was closed.
  virtual bool Cancelled() = 0;
  // Whether the unpack folder is still the folder unpacked into, not a link put in its place.
  virtual bool UnpackFolderStillOwn() = 0;
  virtual install::CopyOutcome Place() = 0;
  virtual NewProgram StartNewProgram() = 0;
  // The backup made final (renamed, or marked): false when neither could be done.
  virtual bool MakeFinal() = 0;
  // The old files put back from the backup: false when not all of them could be.
  virtual bool PutBack() = 0;
};

struct InstallEnd {
  InstallOutcome outcome = InstallOutcome::Refused;
  const char* box = nullptr;  // the box shown before the Updater ends (caption text::kRefusedCaption)
  bool startProgram = false;  // the program is started (again) after the box
};

// How the update ends when the folder the download would be written into is not a folder of its
// own (a link put in its place): nothing is fetched, and the program is started again.
InstallEnd WorkFolderRefused();

// Runs the steps in order and says how the install ends; the caller shows the box, then starts the
// program. The install lock is let go before the end (a backup left is mended by the program at
// its start, which it may do only while nobody holds the lock).
InstallEnd RunInstall(InstallSteps& steps);

}  // namespace ravkit::updater
