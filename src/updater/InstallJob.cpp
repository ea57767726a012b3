#include "updater/InstallJob.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

InstallEnd Refused(const char* box) { return {InstallOutcome::Refused, box, true}; }

const char* StatementBox(StatementCheck check) {
  switch (check) {
    case StatementCheck::NotNewer: return text::kOlderReleaseRefused;
    case StatementCheck::VersionUnreadable: return text::kVersionUnreadable;
    default: return text::kSignatureRefused;
  }
}

const char* PlaceBox(install::CopyOutcome outcome) {
  switch (outcome) {
    case install::CopyOutcome::Refused: return text::kNameRefused;
    case install::CopyOutcome::PutBack: return text::kCopyRefused;
    default: return text::kCopyNotPutBack;
  }
}

// From the taken lock on: every end lets it go.
InstallEnd PlaceAndStart(InstallSteps& steps) {
  // The waits could last a minute: the unpacked files are taken only from the folder they were
  // unpacked into, never from one put in its place since.
  if (!steps.UnpackFolderStillOwn()) return Refused(text::kUnpackRefused);
  // All or nothing: a file that cannot be replaced puts every replaced one back.
  const install::CopyOutcome placed = steps.Place();
  steps.RemoveArchive();
  if (placed != install::CopyOutcome::Copied) {
    steps.EmptyUnpackFolder();
    return Refused(PlaceBox(placed));
  }
  const NewProgram started = steps.StartNewProgram();
  if (started != NewProgram::DidNotComeUp) {
    // The new version runs either way; one that cannot be made final is put back at the program's
    // next start, and the box says so now.
    if (steps.MakeFinal()) return {InstallOutcome::Installed, nullptr, false};
    return {InstallOutcome::NotFinal, text::kNotFinal, false};
  }
  // The last version that worked is never lost: it is put back and started, and the box says so.
  return Refused(steps.PutBack() ? text::kUpdateDidNotStart : text::kCopyNotPutBack);
}

}  // namespace

InstallEnd WorkFolderRefused() { return Refused(text::kUnpackRefused); }

InstallEnd RunInstall(InstallSteps& steps) {
  // Nothing from the archive is unpacked before the publisher's statement has been checked.
  const StatementCheck statement = steps.CheckStatement();
  if (statement == StatementCheck::Cancelled || steps.Cancelled()) {
    // Closed before anything was placed: nothing is installed or started, and the download file
    // stays, as after any close.
    return {InstallOutcome::Cancelled, nullptr, false};
  }
  if (statement != StatementCheck::Install) {
    steps.RemoveArchive();
    return Refused(StatementBox(statement));
  }
  if (!steps.Unpack()) {
    steps.EmptyUnpackFolder();
    steps.RemoveArchive();
    return Refused(text::kUnpackRefused);
  }

  // No file is placed while the program still runs, nor while it mends an earlier install or
  // another Updater installs.
  const bool taken = steps.WaitForProgramAndLock();
  if (steps.Cancelled()) {
    steps.EmptyUnpackFolder();
    if (taken) steps.ReleaseLock();
    return {InstallOutcome::Cancelled, nullptr, false};
  }
  if (!taken) {
    steps.EmptyUnpackFolder();
    steps.RemoveArchive();
    return {InstallOutcome::ProgramRunning, text::kProgramStillRunning, false};  // not started a second time
  }
  const InstallEnd end = PlaceAndStart(steps);
  steps.ReleaseLock();
  return end;
}

}  // namespace ravkit::updater
