// The attachment and watch rules, against a fake system and a fake window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "game/ProcessSnapshot.h"
#include "Fakes.h"

namespace ravkit::game {
namespace {


using fakes::FakeWindow;

// A system whose running processes the test sets; every open gives a new handle value, as long as
// the process exists, like a system that never closes the handles it gave out.
class FakeHost final : public GameHost {
 public:
  std::vector<ProcessRecord> running;
  uint32_t nextHandle = 0x100;
  bool openFails = false;
  std::vector<uint32_t> opened;  // process ids, in the order they were opened
  int notices = 0;
  int noAccessNotices = 0;
  int listsTaken = 0;
  int aliveChecks = 0;
  int runningQueries = 0;                 // system-wide name searches
  std::map<uint32_t, uint32_t> handles;  // open handle -> process id

  std::vector<ProcessRecord> TakeProcessList() override {
    ++listsTaken;
    return running;
  }
  bool IsProcessRunning(std::wstring_view name, bool caseSensitive) override {
    ++runningQueries;
    for (const ProcessRecord& r : running) {
      if (ProcessNamesEqual(r.exeName, name, caseSensitive)) return true;
    }
    return false;
  }
  bool IsStillRunning(uint32_t processHandle) override {
    ++aliveChecks;
    const auto it = handles.find(processHandle);
    if (it == handles.end()) return false;
    for (const ProcessRecord& r : running) {
      if (r.processId == it->second) return true;
    }
    return false;
  }
  uint32_t OpenProcess(uint32_t processId) override {
    opened.push_back(processId);
    if (openFails) return 0;
    nextHandle += 4;
    handles[nextHandle] = processId;
    return nextHandle;
  }
  void ShowRestartNotice() override { ++notices; }
  void ShowNoAccessNotice() override { ++noAccessNotices; }
};

ProcessRecord Proc(uint32_t id, const wchar_t* name) {
  ProcessRecord r;
  r.processId = id;
  r.exeName = name;
  return r;
}

struct Monitor : ::testing::Test {
  GameSession session;
  FakeHost host;
  FakeWindow controls;

  void Watch() { OnWatchTimer(session, host, controls); }
  // The compare timer's tick, only while it runs, as the window would deliver it.
  void CompareTick() {
    if (controls.TimerInterval(Timer::Compare) > 0) AttachGame(session, host, controls, AttachForm::Compare);
  }
};

TEST_F(Monitor, GameRunningAtStartUpIsAttachedAndShownBlueAtOnce) {
  host.running = {Proc(4, L"explorer.exe"), Proc(40, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  EXPECT_NE(session.processHandle, 0u);
  EXPECT_EQ(session.startupHandle, session.processHandle);
  EXPECT_EQ(controls.status, text::kGameName);
  EXPECT_EQ(controls.statusColor, kBlue);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 0);
  EXPECT_EQ(host.notices, 0);
}

TEST_F(Monitor, GameAbsentAtStartUpStaysBlankUntilTheWatchThenRedAndCompareRuns) {
  host.running = {Proc(4, L"explorer.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  EXPECT_EQ(session.processHandle, 0u);
  EXPECT_EQ(controls.status, "");
  EXPECT_EQ(controls.statusColor, kBlack);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 0);

  Watch();
  EXPECT_EQ(controls.status, text::kGameNotRunning);
  EXPECT_EQ(controls.statusColor, kRed);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);

  // Further missing watches keep the compare timer's running period.
  Watch();
  Watch();
  EXPECT_EQ(controls.restarts[Timer::Compare], 1);
  CompareTick();
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);
  EXPECT_EQ(controls.status, text::kGameNotRunning);
}

TEST_F(Monitor, GameStartedLaterIsSeenThenAttachedWithTheNotice) {
  AttachGame(session, host, controls, AttachForm::StartUp);
  Watch();
  host.running = {Proc(50, L"Game.exe")};
  Watch();  // Seen: only the label changes
  EXPECT_EQ(controls.status, text::kGameName);
  EXPECT_EQ(controls.statusColor, kBlue);
  EXPECT_EQ(session.processHandle, 0u);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);

  CompareTick();
  EXPECT_NE(session.processHandle, 0u);
  EXPECT_EQ(session.startupHandle, 0u);
  EXPECT_EQ(host.notices, 1);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 0);
  CompareTick();  // stopped: nothing more
  EXPECT_EQ(host.notices, 1);
}

TEST_F(Monitor, EveryRestartIsAttachedAnewAndNoticed) {
  host.running = {Proc(60, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  const uint32_t first = session.processHandle;
  for (uint32_t round = 1; round <= 3; ++round) {
    host.running.clear();
    Watch();
    EXPECT_EQ(controls.statusColor, kRed);
    CompareTick();  // nothing to find: the stale handle stays
    EXPECT_NE(session.processHandle, 0u);
    host.running = {Proc(60 + round, L"Game.exe")};
    Watch();
    CompareTick();
    EXPECT_EQ(host.opened.back(), 60 + round);
    EXPECT_EQ(host.notices, static_cast<int>(round));
    EXPECT_EQ(session.startupHandle, first);
  }
}

// The game ends and starts again between two watch ticks: no tick sees it missing, yet the
// handle held is dead. The new process is attached at the next compare tick, with the notice.
TEST_F(Monitor, RestartWithinOneWatchPeriodIsAttachedWithTheNotice) {
  host.running = {Proc(70, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  const uint32_t handle = session.processHandle;
  host.running = {Proc(71, L"Game.exe")};
  Watch();
  EXPECT_EQ(controls.statusColor, kBlue);
  EXPECT_EQ(controls.status, text::kGameName);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);
  CompareTick();
  EXPECT_NE(session.processHandle, handle);
  EXPECT_EQ(host.opened.back(), 71u);
  EXPECT_EQ(host.notices, 1);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 0);
  // Attached again: later ticks neither attach nor notice anything more.
  Watch();
  CompareTick();
  EXPECT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.notices, 1);
}

// A game found at start-up that could not be opened (handle 0) is not taken for a restart: the
// watch does not start a retry every period.
TEST_F(Monitor, AGameThatCouldNotBeOpenedIsNoRestart) {
  host.running = {Proc(72, L"Game.exe")};
  host.openFails = true;
  AttachGame(session, host, controls, AttachForm::StartUp);
  Watch();
  EXPECT_EQ(controls.statusColor, kBlue);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 0);
  EXPECT_EQ(host.opened.size(), 1u);
}

TEST_F(Monitor, FirstGameInSnapshotOrderIsAttached) {
  host.running = {Proc(1, L"a.exe"), Proc(81, L"Game.exe"), Proc(82, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], 81u);
}

TEST_F(Monitor, OnlyTheExactNameCounts) {
  host.running = {Proc(90, L"game.exe"), Proc(91, L"GAME.EXE"), Proc(92, L"Game.exe "), Proc(93, L"Game.ex")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  EXPECT_TRUE(host.opened.empty());
  Watch();
  EXPECT_EQ(controls.statusColor, kRed);
  CompareTick();
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(host.notices, 0);
}

// A game that cannot be opened: the status line is blue as for any attachment, and the player is
// told once for this attachment that the features cannot work, in place of the restart notice.
TEST_F(Monitor, FailedOpenTurnsBlueStopsCompareAndTellsThePlayerOnce) {
  struct Case { const char* name; bool atStartUp; bool attachedBefore; };
  const Case cases[] = {
      {"found at start-up", true, false},
      {"started later", false, false},
      {"restarted with higher rights", false, true},
  };
  for (const Case& c : cases) {
    GameSession s;
    FakeHost h;
    FakeWindow w;
    if (c.attachedBefore) {
      h.running = {Proc(94, L"Game.exe")};
      AttachGame(s, h, w, AttachForm::StartUp);
    }
    if (!c.atStartUp) {
      h.running.clear();
      OnWatchTimer(s, h, w);
    }
    h.running = {Proc(95, L"Game.exe")};
    h.openFails = true;
    AttachGame(s, h, w, c.atStartUp ? AttachForm::StartUp : AttachForm::Compare);
    EXPECT_EQ(s.processHandle, 0u) << c.name;
    EXPECT_EQ(w.statusColor, kBlue) << c.name;
    EXPECT_EQ(w.TimerInterval(Timer::Compare), 0) << c.name;
    EXPECT_EQ(h.noAccessNotices, 1) << c.name;
    EXPECT_EQ(h.notices, 0) << c.name;
    // Later ticks neither try again nor tell again while that game runs.
    for (int i = 0; i < 3; ++i) {
      OnWatchTimer(s, h, w);
      if (w.TimerInterval(Timer::Compare) > 0) AttachGame(s, h, w, AttachForm::Compare);
    }
    EXPECT_EQ(h.noAccessNotices, 1) << c.name;
    EXPECT_EQ(h.opened.size(), c.attachedBefore ? 2u : 1u) << c.name;
  }
}

TEST_F(Monitor, WatchNeverTouchesTheSessionNorStopsCompare) {
  host.running = {Proc(96, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  const GameSession before = session;
  host.running.clear();
  Watch();
  host.running = {Proc(97, L"Game.exe")};
  Watch();
  EXPECT_EQ(session.processHandle, before.processHandle);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);
  EXPECT_EQ(host.listsTaken, 1);
  EXPECT_EQ(host.opened.size(), 1u);
}

// While the attached game runs, the watch knows without a list of every process; once it has
// ended, the system is asked, and another Game.exe still counts.
TEST_F(Monitor, TheAttachedGameAnswersTheWatchWhileItRuns) {
  host.running = {Proc(1, L"a.exe"), Proc(70, L"Game.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  for (int i = 0; i < 3; ++i) Watch();
  EXPECT_EQ(host.runningQueries, 0);
  EXPECT_EQ(controls.statusColor, kBlue);

  host.running = {Proc(1, L"a.exe"), Proc(71, L"Game.exe")};  // restarted within one period
  Watch();
  EXPECT_EQ(host.runningQueries, 1);
  EXPECT_EQ(controls.statusColor, kBlue);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);  // the new one is to be attached

  host.running = {Proc(1, L"a.exe")};
  Watch();
  EXPECT_EQ(host.runningQueries, 2);
  EXPECT_EQ(controls.statusColor, kRed);
  EXPECT_EQ(controls.TimerInterval(Timer::Compare), 2000);
}

TEST_F(Monitor, EachAttemptTakesTheSystemsListAfresh) {
  host.running = {Proc(1, L"a.exe"), Proc(2, L"b.exe"), Proc(3, L"c.exe")};
  AttachGame(session, host, controls, AttachForm::StartUp);
  EXPECT_EQ(session.processHandle, 0u);
  host.running = {Proc(1, L"a.exe")};
  Watch();  // no game: the compare timer runs
  host.running = {Proc(1, L"a.exe"), Proc(77, L"Game.exe")};
  CompareTick();
  EXPECT_EQ(host.listsTaken, 2);
  EXPECT_EQ(host.opened, std::vector<uint32_t>{77});
  EXPECT_EQ(controls.statusColor, kBlue);
}

}  // namespace
}  // namespace ravkit::game
