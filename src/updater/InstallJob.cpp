#include "updater/InstallJob.h"

namespace ravkit::updater {
namespace {

UpdaterEnd StatementEnd(StatementCheck check) {
  switch (check) {
    case StatementCheck::NotNewer: return UpdaterEnd::NotNewer;
    case StatementCheck::VersionUnreadable: return UpdaterEnd::VersionUnreadable;
    default: return UpdaterEnd::NotSigned;
  }
}

UpdaterEnd PlaceEnd(install::CopyOutcome outcome) {
  switch (outcome) {
    case install::CopyOutcome::Refused: return UpdaterEnd::NameRefused;
    case install::CopyOutcome::PutBack: return UpdaterEnd::CopyPutBack;
    default: return UpdaterEnd::CopyNotPutBack;
  }
}

// From the taken lock on; the caller lets it go after every end.
UpdaterEnd UnpackPlaceAndStart(InstallSteps& steps) {
  if (!steps.Unpack()) {
    steps.EmptyUnpackFolder();
    steps.RemoveArchive();
    return UpdaterEnd::NotUnpacked;
  }
  // Closed during the unpacking: nothing is placed yet, so nothing is; the download file stays,
  // as after any close.
  if (steps.Cancelled()) {
    steps.EmptyUnpackFolder();
    return UpdaterEnd::Cancelled;
  }
  // The unpacked files are taken only from the folder they were unpacked into, never from one put
  // in its place since.
  if (!steps.UnpackFolderStillOwn()) return UpdaterEnd::UnpackFolderNotOwn;
  // All or nothing: a file that cannot be replaced puts every replaced one back.
  const install::CopyOutcome placed = steps.Place();
  steps.RemoveArchive();
  if (placed != install::CopyOutcome::Copied) {
    steps.EmptyUnpackFolder();
    return PlaceEnd(placed);
  }
  const NewProgram started = steps.StartNewProgram();
  // The last version that worked is never lost: it is put back and started, and the box says so.
  if (started == NewProgram::DidNotComeUp) {
    return steps.PutBack() ? UpdaterEnd::DidNotComeUpPutBack : UpdaterEnd::DidNotComeUpNotPutBack;
  }
  // The new version stands either way; one that cannot be made final is put back at the program's
  // next start, and the box says so.
  const bool madeFinal = steps.MakeFinal();
  if (started == NewProgram::CameUp) return madeFinal ? UpdaterEnd::Installed : UpdaterEnd::NotFinal;
  return madeFinal ? UpdaterEnd::InstalledNotWatched : UpdaterEnd::NotFinalNotWatched;
}

}  // namespace

UpdaterEnd RunInstall(InstallSteps& steps) {
  // Nothing from the archive is unpacked before the publisher's statement has been checked.
  const StatementCheck statement = steps.CheckStatement();
  if (statement == StatementCheck::Cancelled || steps.Cancelled()) {
    // Closed before anything was placed: nothing is installed or started, and the download file
    // stays, as after any close.
    return UpdaterEnd::Cancelled;
  }
  if (statement != StatementCheck::Install) {
    steps.RemoveArchive();
    return StatementEnd(statement);
  }

  // Nothing is unpacked or placed while the program still runs, nor while it mends an earlier
  // install or another Updater of the same folder unpacks or installs.
  const bool taken = steps.WaitForProgramAndLock();
  if (steps.Cancelled()) {
    if (taken) steps.ReleaseLock();
    return UpdaterEnd::Cancelled;
  }
  if (!taken) {
    steps.RemoveArchive();
    return UpdaterEnd::ProgramStillRunning;
  }
  const UpdaterEnd end = UnpackPlaceAndStart(steps);
  steps.ReleaseLock();
  return end;
}

}  // namespace ravkit::updater
