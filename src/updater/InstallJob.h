// The install after a complete download, as one list of steps in their order: check the
// publisher's statement, wait for the program to end and take the install lock, unpack, place the
// files, start the new program and wait for its sign of life, then make the install final or put
// the old files back. The steps are done through InstallSteps (on Windows by
// updater/InstallUpdate.cpp; by fakes in tests); the job says, in this one place, which way the
// install ended (updater/UpdaterEnd.h then says what that end shows and starts). Portable.
#pragma once

#include "install/CopyTree.h"
#include "updater/UpdaterEnd.h"

namespace ravkit::updater {

// What the publisher's statement says of the downloaded archive.
enum class StatementCheck { Install, NotSigned, NotNewer, VersionUnreadable, Cancelled };

// What became of the new program after the files were placed.
enum class NewProgram {
  CameUp,       // started, and it said its window is up
  NotWatched,   // its signal could not be made, so nothing could tell whether it comes up: it was
                // not started; it is started as after any install once the Updater ends
  DidNotComeUp  // it ended, or was ended, without a sign of life, or could not be started
};

class InstallSteps {
 public:
  virtual ~InstallSteps() = default;
  virtual StatementCheck CheckStatement() = 0;
  // Until the program that started the Updater has ended and the install lock is taken; a close
  // of the window ends the waits at once. False when either did not happen in time.
  virtual bool WaitForProgramAndLock() = 0;
  virtual void ReleaseLock() = 0;
  // Into the unpack folder, emptied first, with every folder on the way its own (no link): false
  // when it cannot be, or the archive cannot be unpacked whole. The download is not read again.
  virtual bool Unpack() = 0;
  virtual void EmptyUnpackFolder() = 0;
  // The download file, closed and removed.
  virtual void RemoveArchive() = 0;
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

// Runs the steps in order and says how the install ended. The unpack folder is one for every
// Updater of the program folder: it is emptied, unpacked into and placed from only while the
// install lock is held, and the lock is let go before the end (a backup left is mended by the
// program at its start, which it may do only while nobody holds the lock).
UpdaterEnd RunInstall(InstallSteps& steps);

}  // namespace ravkit::updater
