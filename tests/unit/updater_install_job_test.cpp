// The install after a download, step by step against a fake: for every way each step can end, and
// for a close of the window at each step, what the install did, how it ended, and so which box it
// shows and whether the program is started again; and for every end of the Updater, what it shows
// and starts. The steps themselves are tested where they live (the copy, the archive, the
// statement) and end to end under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "updater/InstallJob.h"
#include "updater/UpdaterEnd.h"
#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

using install::CopyOutcome;
using Calls = std::vector<std::string>;

struct Script {
  StatementCheck statement = StatementCheck::Install;
  bool unpacked = true;
  bool taken = true;
  bool stillOwn = true;
  CopyOutcome placed = CopyOutcome::Copied;
  NewProgram started = NewProgram::CameUp;
  bool final = true;
  bool putBack = true;
  std::string closedDuring;  // the step during which the window is closed, if any
};

// The steps that touch the unpack folder, which every Updater of the folder shares, or the program
// folder: each one only while the install lock is held.
const std::vector<std::string> kUnderTheLock = {"unpack", "empty", "still own", "place", "start new", "final",
                                                "put back"};

class FakeSteps final : public InstallSteps {
 public:
  explicit FakeSteps(Script script) : s_(std::move(script)) {}
  Calls calls;
  Calls outsideTheLock;  // steps of kUnderTheLock done while the lock was not held
  bool closed = false;
  bool lockHeld = false;

  StatementCheck CheckStatement() override { return Step("statement", s_.statement); }
  bool WaitForProgramAndLock() override {
    EXPECT_FALSE(lockHeld) << "waited for a lock already held";
    lockHeld = Step("wait", s_.taken);
    return lockHeld;
  }
  void ReleaseLock() override {
    EXPECT_TRUE(lockHeld) << "let go of a lock not held";
    lockHeld = false;
    Step("release", 0);
  }
  bool Unpack() override { return Step("unpack", s_.unpacked); }
  void EmptyUnpackFolder() override { Step("empty", 0); }
  void RemoveArchive() override { Step("remove archive", 0); }
  bool Cancelled() override { return closed; }
  bool UnpackFolderStillOwn() override { return Step("still own", s_.stillOwn); }
  CopyOutcome Place() override { return Step("place", s_.placed); }
  NewProgram StartNewProgram() override { return Step("start new", s_.started); }
  bool MakeFinal() override { return Step("final", s_.final); }
  bool PutBack() override { return Step("put back", s_.putBack); }

 private:
  template <typename T>
  T Step(const char* name, T result) {
    calls.push_back(name);
    if (!lockHeld && std::find(kUnderTheLock.begin(), kUnderTheLock.end(), name) != kUnderTheLock.end()) {
      outsideTheLock.push_back(name);
    }
    if (s_.closedDuring == name) closed = true;
    return result;
  }
  Script s_;
};

const Calls kWholeInstall = {"statement", "wait", "unpack", "still own", "place", "remove archive", "start new",
                             "final", "release"};

struct Row {
  const char* what;
  Script script;
  UpdaterEnd end;
  const char* box;
  bool startAgain;
  Calls calls;
};

// The box and the start come from the one table of ends (ShownAtEnd), read here for each way the
// install goes.
TEST(RunInstall, EachStepsEndDecidesTheBoxAndTheStart) {
  const Row rows[] = {
      {"installed", {}, UpdaterEnd::Installed, nullptr, false, kWholeInstall},
      {"not signed", {.statement = StatementCheck::NotSigned}, UpdaterEnd::NotSigned, text::kSignatureRefused, true,
       {"statement", "remove archive"}},
      {"not newer", {.statement = StatementCheck::NotNewer}, UpdaterEnd::NotNewer, text::kOlderReleaseRefused, true,
       {"statement", "remove archive"}},
      {"version unreadable", {.statement = StatementCheck::VersionUnreadable}, UpdaterEnd::VersionUnreadable,
       text::kVersionUnreadable, true, {"statement", "remove archive"}},
      {"statement cancelled", {.statement = StatementCheck::Cancelled}, UpdaterEnd::Cancelled, nullptr, false,
       {"statement"}},
      {"program never ends", {.taken = false}, UpdaterEnd::ProgramStillRunning, text::kProgramStillRunning, false,
       {"statement", "wait", "remove archive"}},
      {"not unpacked", {.unpacked = false}, UpdaterEnd::NotUnpacked, text::kUnpackRefused, true,
       {"statement", "wait", "unpack", "empty", "remove archive", "release"}},
      {"unpack folder swapped after the unpacking", {.stillOwn = false}, UpdaterEnd::UnpackFolderNotOwn,
       text::kUnpackRefused, true, {"statement", "wait", "unpack", "still own", "release"}},
      {"a name refused", {.placed = CopyOutcome::Refused}, UpdaterEnd::NameRefused, text::kNameRefused, true,
       {"statement", "wait", "unpack", "still own", "place", "remove archive", "empty", "release"}},
      {"a file not replaced, all put back", {.placed = CopyOutcome::PutBack}, UpdaterEnd::CopyPutBack,
       text::kCopyRefused, true,
       {"statement", "wait", "unpack", "still own", "place", "remove archive", "empty", "release"}},
      {"a file not replaced, not all put back", {.placed = CopyOutcome::NotPutBack}, UpdaterEnd::CopyNotPutBack,
       text::kCopyNotPutBack, true,
       {"statement", "wait", "unpack", "still own", "place", "remove archive", "empty", "release"}},
      {"new program never came up", {.started = NewProgram::DidNotComeUp}, UpdaterEnd::DidNotComeUpPutBack,
       text::kUpdateDidNotStart, true,
       {"statement", "wait", "unpack", "still own", "place", "remove archive", "start new", "put back", "release"}},
      {"new program never came up, not all put back", {.started = NewProgram::DidNotComeUp, .putBack = false},
       UpdaterEnd::DidNotComeUpNotPutBack, text::kCopyNotPutBack, true,
       {"statement", "wait", "unpack", "still own", "place", "remove archive", "start new", "put back", "release"}},
      // Nothing could watch the new program: the install is made final and the program started at
      // the end, once the lock is let go.
      {"no signal could be made", {.started = NewProgram::NotWatched}, UpdaterEnd::InstalledNotWatched, nullptr,
       true, kWholeInstall},
      {"not made final", {.final = false}, UpdaterEnd::NotFinal, text::kNotFinal, false, kWholeInstall},
      {"no signal, not made final", {.started = NewProgram::NotWatched, .final = false},
       UpdaterEnd::NotFinalNotWatched, text::kNotFinalNotStarted, true, kWholeInstall},
  };
  for (const Row& row : rows) {
    FakeSteps steps(row.script);
    const UpdaterEnd end = RunInstall(steps);
    EXPECT_EQ(end, row.end) << row.what;
    const EndShown shown = ShownAtEnd(end);
    EXPECT_STREQ(shown.text, row.box) << row.what;
    EXPECT_EQ(shown.startProgram, row.startAgain) << row.what;
    EXPECT_EQ(steps.calls, row.calls) << row.what;
    EXPECT_EQ(steps.outsideTheLock, Calls{}) << row.what << ": the unpack folder touched without the lock";
    EXPECT_FALSE(steps.lockHeld) << row.what << ": the lock is held past the end";
  }
}

// A close of the window before anything is placed cancels: nothing is placed or started, no box,
// and the download file stays. Once the files are being placed, the install goes on to its end:
// nothing is left half done.
TEST(RunInstall, AClosedWindowCancelsOnlyBeforeAnythingIsPlaced) {
  struct Case {
    const char* closedDuring;
    bool taken;
    UpdaterEnd end;
    Calls calls;
  };
  const Case cases[] = {
      {"statement", true, UpdaterEnd::Cancelled, {"statement"}},
      {"wait", true, UpdaterEnd::Cancelled, {"statement", "wait", "release"}},
      // Closed during a wait that did not get the lock: cancelled as well, and nothing is let go.
      {"wait", false, UpdaterEnd::Cancelled, {"statement", "wait"}},
      {"unpack", true, UpdaterEnd::Cancelled, {"statement", "wait", "unpack", "empty", "release"}},
      {"still own", true, UpdaterEnd::Installed, kWholeInstall},
      {"place", true, UpdaterEnd::Installed, kWholeInstall},
      {"start new", true, UpdaterEnd::Installed, kWholeInstall},
      {"final", true, UpdaterEnd::Installed, kWholeInstall},
  };
  for (const Case& c : cases) {
    Script script;
    script.closedDuring = c.closedDuring;
    script.taken = c.taken;
    FakeSteps steps(script);
    const UpdaterEnd end = RunInstall(steps);
    EXPECT_EQ(end, c.end) << c.closedDuring;
    EXPECT_EQ(ShownAtEnd(end).text, nullptr) << c.closedDuring;
    EXPECT_FALSE(ShownAtEnd(end).startProgram) << c.closedDuring;
    EXPECT_EQ(steps.calls, c.calls) << c.closedDuring;
    EXPECT_EQ(steps.outsideTheLock, Calls{}) << c.closedDuring;
    EXPECT_FALSE(steps.lockHeld) << c.closedDuring;
    if (c.end == UpdaterEnd::Cancelled) {
      EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "remove archive"), 0) << c.closedDuring;
    }
  }
}

// Every end of the Updater, each with its box (text, caption, icon) and whether the program that
// started the Updater is started again after it.
TEST(ShownAtEnd, EveryEndItsBoxAndWhetherTheProgramStarts) {
  struct EndRow {
    UpdaterEnd end;
    const char* text;
    const char* caption;
    BoxIcon icon;
    bool start;
  };
  const char* const refused = text::kRefusedCaption;
  const EndRow rows[] = {
      {UpdaterEnd::BadCommandLine, text::kBadCallText, text::kBadCallCaption, BoxIcon::Stop, true},
      {UpdaterEnd::OwnPathUnreadable, text::kOwnPathUnreadable, refused, BoxIcon::Stop, false},
      {UpdaterEnd::EarlierInstallNotPutBack, text::kEarlierInstallNotRestored, refused, BoxIcon::Warning, true},
      {UpdaterEnd::WindowNotMade, text::kUpdateNotBegun, refused, BoxIcon::Warning, true},
      {UpdaterEnd::WorkFolderRefused, text::kUnpackRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::DownloadFailed, nullptr, nullptr, BoxIcon::None, true},
      {UpdaterEnd::Cancelled, nullptr, nullptr, BoxIcon::None, false},
      {UpdaterEnd::InstallNotStarted, text::kUpdateNotBegun, refused, BoxIcon::Warning, true},
      {UpdaterEnd::NotSigned, text::kSignatureRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::NotNewer, text::kOlderReleaseRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::VersionUnreadable, text::kVersionUnreadable, refused, BoxIcon::Warning, true},
      {UpdaterEnd::ProgramStillRunning, text::kProgramStillRunning, refused, BoxIcon::Warning, false},
      {UpdaterEnd::NotUnpacked, text::kUnpackRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::UnpackFolderNotOwn, text::kUnpackRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::NameRefused, text::kNameRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::CopyPutBack, text::kCopyRefused, refused, BoxIcon::Warning, true},
      {UpdaterEnd::CopyNotPutBack, text::kCopyNotPutBack, refused, BoxIcon::Warning, true},
      {UpdaterEnd::DidNotComeUpPutBack, text::kUpdateDidNotStart, refused, BoxIcon::Warning, true},
      {UpdaterEnd::DidNotComeUpNotPutBack, text::kCopyNotPutBack, refused, BoxIcon::Warning, true},
      {UpdaterEnd::Installed, nullptr, nullptr, BoxIcon::None, false},
      {UpdaterEnd::InstalledNotWatched, nullptr, nullptr, BoxIcon::None, true},
      {UpdaterEnd::NotFinal, text::kNotFinal, refused, BoxIcon::Warning, false},
      {UpdaterEnd::NotFinalNotWatched, text::kNotFinalNotStarted, refused, BoxIcon::Warning, true},
  };
  // One row for each end, in the order the ends are declared.
  ASSERT_EQ(std::size(rows), static_cast<std::size_t>(kLastUpdaterEnd) + 1);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const EndRow& row = rows[i];
    ASSERT_EQ(static_cast<std::size_t>(row.end), i) << "row " << i;
    const EndShown shown = ShownAtEnd(row.end);
    EXPECT_STREQ(shown.text, row.text) << "end " << i;
    EXPECT_STREQ(shown.caption, row.caption) << "end " << i;
    EXPECT_EQ(shown.icon, row.icon) << "end " << i;
    EXPECT_EQ(shown.startProgram, row.start) << "end " << i;
  }
}

}  // namespace
}  // namespace ravkit::updater
