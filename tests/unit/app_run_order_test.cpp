// The order of a run: what happens before the window shows, and that a run ending early attaches,
// starts and shows nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunOrder.h"

namespace ravkit::app {
namespace {

// Stands in for the real steps of a run and notes the name of each one as RunInOrder calls it.
// Three steps answer from the flags below, which start as true, so an untouched object describes a
// run that goes all the way.
class RecordedRun final : public RunSteps {
 public:
  bool mendLetsRunGoOn = true;
  bool windowMade = true;
  bool onlyInstance = true;
  std::vector<std::string> steps;

  bool MendInterruptedInstall() override { return Took("mend", mendLetsRunGoOn); }
  bool MakeWindow() override { return Took("create window", windowMade); }
  void ReportWindowFailed() override { steps.push_back("report window failed"); }
  bool OnlyInstance() override { return Took("only instance", onlyInstance); }
  void TellAlreadyRunning() override { steps.push_back("tell already running"); }
  void StartWatch() override { steps.push_back("start watch"); }
  void AttachGame() override { steps.push_back("attach game"); }
  void ShowVersion() override { steps.push_back("show version"); }
  void StartAboutCountdown() override { steps.push_back("start about countdown"); }
  void ShowWindow() override { steps.push_back("show window"); }
  void SayProgramIsUp() override { steps.push_back("say up"); }
  int RunMessageLoop() override {
    steps.push_back("message loop");
    // Differs from the 0 and -1 of the runs that end early, so a 7 from RunInOrder shows that the
    // loop's own result was passed on.
    return 7;
  }

 private:
  // Notes the step before answering, so a step that refuses is still listed: with windowMade
  // false, "create window" stands ahead of "report window failed".
  bool Took(const char* step, bool answer) {
    steps.push_back(step);
    return answer;
  }
};

TEST(RunOrder, EachWayARunGoes) {
  struct Case {
    const char* name;
    bool mend, window, only;
    int code;
    std::vector<std::string> steps;
  };
  // Each early end turns off just one flag, so the step behind that flag alone accounts for where
  // the list stops.
  const std::vector<Case> cases = {
      {"a whole run: mended, made, started, shown, said up, then the loop", true, true, true, 7,
       {"mend", "create window", "only instance", "start watch", "attach game", "show version",
        "start about countdown", "show window", "say up", "message loop"}},
      {"the program's own file put back: the run ends before any window", false, true, true, 0, {"mend"}},
      {"no window: the fatal report, nothing started", true, false, true, -1,
       {"mend", "create window", "report window failed"}},
      {"another instance: said up (its files work) and told, nothing attached, started or shown", true, true,
       false, 0, {"mend", "create window", "only instance", "say up", "tell already running"}},
  };
  for (const Case& c : cases) {
    // A new object for each case, since steps only grows and would carry over the names of the
    // case before.
    RecordedRun run;
    run.mendLetsRunGoOn = c.mend;
    run.windowMade = c.window;
    run.onlyInstance = c.only;
    EXPECT_EQ(RunInOrder(run), c.code) << c.name;
    // Compares the whole list, so a step that is missing, extra or out of order fails the case.
    EXPECT_EQ(run.steps, c.steps) << c.name;
  }
}

}  // namespace
}  // namespace ravkit::app
