// The install after a download, step by step against a fake: for every way each step can end, and
// for a close of the window at each step, what the install did, which box it ends with and whether
// the program is started again. The steps themselves are tested where they live (the copy, the
// archive, the statement) and end to end under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "updater/InstallJob.h"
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

class FakeSteps final : public InstallSteps {
 public:
  explicit FakeSteps(Script script) : s_(std::move(script)) {}
  Calls calls;
  bool closed = false;
  bool lockHeld = false;

  StatementCheck CheckStatement() override { return Step("statement", s_.statement); }
  bool Unpack() override { return Step("unpack", s_.unpacked); }
  void EmptyUnpackFolder() override { Step("empty", 0); }
  void RemoveArchive() override { Step("remove archive", 0); }
  bool WaitForProgramAndLock() override {
    lockHeld = Step("wait", s_.taken);
    return lockHeld;
  }
  void ReleaseLock() override {
    EXPECT_TRUE(lockHeld) << "let go of a lock not held";
    lockHeld = false;
    Step("release", 0);
  }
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
    if (s_.closedDuring == name) closed = true;
    return result;
  }
  Script s_;
};

const Calls kWholeInstall = {"statement", "unpack", "wait", "still own", "place", "remove archive", "start new", "final",
                             "release"};

struct Row {
  const char* what;
  Script script;
  InstallOutcome outcome;
  const char* box;
  bool startAgain;
  Calls calls;
};

TEST(RunInstall, EachStepsEndDecidesTheBoxAndTheStart) {
  const Row rows[] = {
      {"installed", {}, InstallOutcome::Installed, nullptr, false, kWholeInstall},
      {"not signed", {.statement = StatementCheck::NotSigned}, InstallOutcome::Refused, text::kSignatureRefused, true,
       {"statement", "remove archive"}},
      {"not newer", {.statement = StatementCheck::NotNewer}, InstallOutcome::Refused, text::kOlderReleaseRefused, true,
       {"statement", "remove archive"}},
      {"version unreadable", {.statement = StatementCheck::VersionUnreadable}, InstallOutcome::Refused,
       text::kVersionUnreadable, true, {"statement", "remove archive"}},
      {"statement cancelled", {.statement = StatementCheck::Cancelled}, InstallOutcome::Cancelled, nullptr, false,
       {"statement"}},
      {"not unpacked", {.unpacked = false}, InstallOutcome::Refused, text::kUnpackRefused, true,
       {"statement", "unpack", "empty", "remove archive"}},
      {"program never ends", {.taken = false}, InstallOutcome::ProgramRunning, text::kProgramStillRunning, false,
       {"statement", "unpack", "wait", "empty", "remove archive"}},
      {"unpack folder swapped during the wait", {.stillOwn = false}, InstallOutcome::Refused, text::kUnpackRefused,
       true, {"statement", "unpack", "wait", "still own", "release"}},
      {"a name refused", {.placed = CopyOutcome::Refused}, InstallOutcome::Refused, text::kNameRefused, true,
       {"statement", "unpack", "wait", "still own", "place", "remove archive", "empty", "release"}},
      {"a file not replaced, all put back", {.placed = CopyOutcome::PutBack}, InstallOutcome::Refused,
       text::kCopyRefused, true,
       {"statement", "unpack", "wait", "still own", "place", "remove archive", "empty", "release"}},
      {"a file not replaced, not all put back", {.placed = CopyOutcome::NotPutBack}, InstallOutcome::Refused,
       text::kCopyNotPutBack, true,
       {"statement", "unpack", "wait", "still own", "place", "remove archive", "empty", "release"}},
      {"new program never came up", {.started = NewProgram::DidNotComeUp}, InstallOutcome::Refused,
       text::kUpdateDidNotStart, true,
       {"statement", "unpack", "wait", "still own", "place", "remove archive", "start new", "put back", "release"}},
      {"new program never came up, not all put back", {.started = NewProgram::DidNotComeUp, .putBack = false},
       InstallOutcome::Refused, text::kCopyNotPutBack, true,
       {"statement", "unpack", "wait", "still own", "place", "remove archive", "start new", "put back", "release"}},
      {"no signal could be made", {.started = NewProgram::NotWatched}, InstallOutcome::Installed, nullptr, false,
       kWholeInstall},
      {"not made final", {.final = false}, InstallOutcome::NotFinal, text::kNotFinal, false, kWholeInstall},
  };
  for (const Row& row : rows) {
    FakeSteps steps(row.script);
    const InstallEnd end = RunInstall(steps);
    EXPECT_EQ(end.outcome, row.outcome) << row.what;
    EXPECT_STREQ(end.box, row.box) << row.what;
    EXPECT_EQ(end.startProgram, row.startAgain) << row.what;
    EXPECT_EQ(steps.calls, row.calls) << row.what;
    EXPECT_FALSE(steps.lockHeld) << row.what << ": the lock is held past the end";
  }
}

// A close of the window before anything is placed cancels: nothing is placed or started, no box,
// and the download file stays. Once the files are being placed, the install goes on to its end:
// nothing is left half done.
TEST(RunInstall, AClosedWindowCancelsOnlyBeforeAnythingIsPlaced) {
  struct Case {
    const char* closedDuring;
    InstallOutcome outcome;
    Calls calls;
  };
  const Case cases[] = {
      {"statement", InstallOutcome::Cancelled, {"statement"}},
      {"unpack", InstallOutcome::Cancelled, {"statement", "unpack", "wait", "empty", "release"}},
      {"wait", InstallOutcome::Cancelled, {"statement", "unpack", "wait", "empty", "release"}},
      {"still own", InstallOutcome::Installed, kWholeInstall},
      {"place", InstallOutcome::Installed, kWholeInstall},
      {"start new", InstallOutcome::Installed, kWholeInstall},
      {"final", InstallOutcome::Installed, kWholeInstall},
  };
  for (const Case& c : cases) {
    Script script;
    script.closedDuring = c.closedDuring;
    FakeSteps steps(script);
    const InstallEnd end = RunInstall(steps);
    EXPECT_EQ(end.outcome, c.outcome) << c.closedDuring;
    EXPECT_EQ(end.box, nullptr) << c.closedDuring;
    EXPECT_FALSE(end.startProgram) << c.closedDuring;
    EXPECT_EQ(steps.calls, c.calls) << c.closedDuring;
    EXPECT_FALSE(steps.lockHeld) << c.closedDuring;
    if (c.outcome == InstallOutcome::Cancelled) {
      EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), "remove archive"), 0) << c.closedDuring;
    }
  }
  // Closed during a wait that did not get the lock: cancelled as well, and nothing is let go.
  Script script;
  script.taken = false;
  script.closedDuring = "wait";
  FakeSteps steps(script);
  EXPECT_EQ(RunInstall(steps).outcome, InstallOutcome::Cancelled);
  EXPECT_EQ(steps.calls, (Calls{"statement", "unpack", "wait", "empty"}));
}

}  // namespace
}  // namespace ravkit::updater
