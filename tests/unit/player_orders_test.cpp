// The watch, the compare, the locks and the patches over every order of their events, up to a
// depth: the game started, ended or restarted with or without the rights the features need, a
// match begun or left, a watch tick, a compare tick, a lock's tick, a click on a lock or a patch.
// A host decides only the order in which these come (a native host runs the programs several times
// faster than the emulated one), so whatever order a host can produce is tried here, and after
// every step the promises a player relies on are checked:
//   - a game that has run through the first watch tick that could see it and two periods more is
//     attached, or its no-access notice was shown;
//   - at most one notice per game, and none for the game attached at start-up unless it could not
//     be opened;
//   - nothing is written through a handle of a game that has ended, and a lock writes only into
//     the record of the match being played;
//   - a checked lock's timer runs, an unchecked one's does not.
// The timers all run at 2000 ms; what a host may reorder is which of two ticks that fall due
// together comes first. So a compare period started by a watch tick ends before the second watch
// tick after it, and a lock ticks once between two watch ticks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/PatchApply.h"
#include "features/PatchTable.h"
#include "features/ValueLock.h"
#include "features/ValueLocks.h"
#include "game/GameMonitor.h"
#include "game/ProcessSnapshot.h"
#include "ui/AboutCountdown.h"
#include "ui/TimerRule.h"
#include "Fakes.h"

namespace ravkit {
namespace {

using features::GameAccess;
using game::GameSession;

constexpr int32_t kPointer = 0xA1E0C4;
constexpr int32_t kMoneyOffset = 0x24C;
constexpr int32_t kHeld = 500;

// One "Game.exe" process as the system knows it.
struct GameProcess {
  uint32_t pid = 0;
  bool alive = true;
  bool openable = true;  // false: it runs with rights this program does not have
  int32_t record = 0;    // the match's record; 0 while the game sits in its menu
};

// The system and the game, with every write checked at the moment it is made.
class World final : public game::GameHost, public GameAccess {
 public:
  std::vector<GameProcess> games;          // every game ever started, in order
  std::map<uint32_t, uint32_t> handles;    // open handle -> pid
  std::map<uint32_t, int> notices;         // pid -> notices shown for it
  uint32_t sessionHandle = 0;              // what the session holds, for the features
  uint32_t lastOpened = 0;
  uint32_t nextPid = 100, nextHandle = 0x40;
  int32_t nextRecord = 0x2000000;
  std::vector<std::string> faults;

  GameProcess* Running() {
    for (GameProcess& g : games)
      if (g.alive) return &g;
    return nullptr;
  }
  const GameProcess* Running() const { return const_cast<World*>(this)->Running(); }
  GameProcess* ByHandle(uint32_t h) {
    const auto it = handles.find(h);
    if (it == handles.end()) return nullptr;
    for (GameProcess& g : games)
      if (g.pid == it->second) return &g;
    return nullptr;
  }
  GameProcess* Live(uint32_t h) {
    GameProcess* g = ByHandle(h);
    return g != nullptr && g->alive ? g : nullptr;
  }

  // GameHost
  std::vector<game::ProcessRecord> TakeProcessList() override {
    std::vector<game::ProcessRecord> list{{4, L"explorer.exe"}};
    for (const GameProcess& g : games)
      if (g.alive) list.push_back({g.pid, L"Game.exe"});
    return list;
  }
  bool IsProcessRunning(std::wstring_view name, bool) override { return name == L"Game.exe" && Running() != nullptr; }
  bool IsStillRunning(uint32_t h) override { return Live(h) != nullptr; }
  uint32_t OpenProcess(uint32_t pid) override {
    lastOpened = pid;
    for (const GameProcess& g : games) {
      if (g.pid != pid || !g.alive || !g.openable) continue;
      nextHandle += 4;
      handles[nextHandle] = pid;
      return nextHandle;
    }
    return 0;
  }
  void ShowRestartNotice() override { ++notices[lastOpened]; }
  void ShowNoAccessNotice() override { ++notices[lastOpened]; }

  // GameAccess
  int32_t ParseHexAddress(std::string_view text) override {
    return static_cast<int32_t>(std::strtoul(std::string(text).c_str(), nullptr, 16));
  }
  uint32_t ProcessHandle() override { return sessionHandle; }
  bool WriteInt32(uint32_t h, int32_t address, int32_t) override {
    GameProcess* g = Live(h);
    if (g == nullptr) {
      faults.push_back("a value written through a handle of no running game");
      return false;
    }
    if (g->record == 0 || address != g->record + kMoneyOffset)
      faults.push_back("a value written outside the record of the match being played");
    return true;
  }
  int32_t ReadInt32(uint32_t h, int32_t address) override {
    const GameProcess* g = Live(h);
    if (g == nullptr || address != kPointer) return -1;
    return g->record;
  }
  bool ReadBytes(uint32_t h, int32_t, std::span<uint8_t> out) override {
    if (Live(h) == nullptr) return false;
    for (uint8_t& b : out) b = 0xCC;
    return true;
  }
  bool WriteCode(uint32_t h, int32_t, std::span<const uint8_t>) override {
    if (Live(h) == nullptr) faults.push_back("code written through a handle of no running game");
    return Live(h) != nullptr;
  }
  game::CodePlace PlaceOfCode(uint32_t h, int32_t, uint32_t) override {
    return Live(h) != nullptr ? game::CodePlace::GameCode : game::CodePlace::Unknown;
  }
};

// Everything one run of the program holds, plus the bookkeeping of time that decides which ticks
// may come next.
struct ProgramRun {
  World world;
  GameSession session;
  fakes::FakeWindow window;
  features::ValueLock money = features::kMoneyLockAtStart;
  features::LockBase base;
  features::PatchKeep keep;
  int watchesSinceCompare = 0;    // watch ticks since the compare timer's period began or it ticked
  bool lockTickedSincePeriod = false;
  int watchesSinceGameStart = 0;  // of the running game
  // A game found but not opened (handle 0) ended since the last watch tick; and the running game
  // came within that period: without a process id the watch cannot tell the two apart (Broken).
  bool unopenedGameEndedThisPeriod = false;
  bool cameRightAfterAnUnopenedGame = false;
  uint32_t startupPid = 0;
  std::string path;

  void Sync() { world.sessionHandle = session.processHandle; }
};

class Input final : public features::NumberInput {
 public:
  bool Ask(const char*, const char*, const char*, int32_t& value) override {
    value = kHeld;
    return true;
  }
};

struct Event {
  const char* name;
  std::function<bool(const ProgramRun&)> enabled;
  std::function<void(ProgramRun&)> apply;
};

void StartGame(ProgramRun& r, bool openable) {
  r.cameRightAfterAnUnopenedGame = r.unopenedGameEndedThisPeriod;
  r.world.games.push_back({r.world.nextPid++, true, openable, 0});
  r.watchesSinceGameStart = 0;
}

void Watch(ProgramRun& r) {
  const int before = r.window.restarts[Timer::Compare];
  game::OnWatchTimer(r.session, r.world, r.window);
  if (r.window.restarts[Timer::Compare] != before) r.watchesSinceCompare = 0;
  else ++r.watchesSinceCompare;
  r.lockTickedSincePeriod = false;
  r.unopenedGameEndedThisPeriod = false;
  if (r.world.Running() != nullptr) ++r.watchesSinceGameStart;
}

const std::vector<Event>& Events() {
  static const std::vector<Event> events{
      {"start", [](const ProgramRun& r) { return r.world.Running() == nullptr && r.world.games.size() < 3; },
       [](ProgramRun& r) { StartGame(r, true); }},
      {"start-unopenable",
       [](const ProgramRun& r) { return r.world.Running() == nullptr && r.world.games.size() < 3; },
       [](ProgramRun& r) { StartGame(r, false); }},
      {"end", [](const ProgramRun& r) { return r.world.Running() != nullptr; },
       [](ProgramRun& r) {
         GameProcess* g = r.world.Running();
         g->alive = false;
         r.unopenedGameEndedThisPeriod = r.session.gameFound && r.session.processHandle == 0;
         r.watchesSinceGameStart = -1;
       }},
      {"match", [](const ProgramRun& r) {
         const GameProcess* g = r.world.Running();
         return g != nullptr && g->record == 0;
       },
       [](ProgramRun& r) { r.world.Running()->record = r.world.nextRecord += 0x10000; }},
      {"menu", [](const ProgramRun& r) {
         const GameProcess* g = r.world.Running();
         return g != nullptr && g->record != 0;
       },
       [](ProgramRun& r) {
         GameProcess* g = r.world.Running();
         g->record = 0;
       }},
      // A compare period that began at a watch tick ends before the second watch tick after it.
      {"watch", [](const ProgramRun& r) { return r.window.TimerInterval(Timer::Compare) == 0 || r.watchesSinceCompare < 1; },
       Watch},
      {"compare", [](const ProgramRun& r) { return r.window.TimerInterval(Timer::Compare) > 0; },
       [](ProgramRun& r) {
         game::AttachGame(r.session, r.world, r.window, game::AttachForm::Compare);
         r.watchesSinceCompare = 0;
       }},
      {"lock-tick", [](const ProgramRun& r) { return r.window.TimerInterval(Timer::Money) > 0 && !r.lockTickedSincePeriod; },
       [](ProgramRun& r) {
         r.Sync();
         features::OnLockTick(r.money, r.base, r.world);
         r.lockTickedSincePeriod = true;
       }},
      {"lock-click", [](const ProgramRun&) { return true; },
       [](ProgramRun& r) {
         r.Sync();
         r.window.SetChecked(CheckBox::Money, !r.window.IsChecked(CheckBox::Money));
         Input input;
         features::OnLockClick(r.money, r.base, r.window, r.world, input);
       }},
      {"patch-click", [](const ProgramRun&) { return true; },
       [](ProgramRun& r) {
         r.Sync();
         r.window.SetChecked(CheckBox::FastBuild, !r.window.IsChecked(CheckBox::FastBuild));
         features::OnPatchClick(features::FastBuildPatch, r.keep, r.window, r.world);
       }},
  };
  return events;
}

// The promises, after every step; the first one broken, or nothing.
std::optional<std::string> Broken(ProgramRun& r) {
  if (!r.world.faults.empty()) return r.world.faults.front();
  for (const auto& [pid, count] : r.world.notices) {
    if (count > 1) return "two notices for one game";
    if (pid == r.startupPid) {
      for (const GameProcess& g : r.world.games)
        if (g.pid == pid && g.openable) return "a notice for the game attached at start-up";
    }
  }
  const bool lockOn = r.window.IsChecked(CheckBox::Money);
  if (lockOn != (r.window.TimerInterval(Timer::Money) > 0)) return "a lock's timer does not follow its box";
  // Attached in time: the first watch tick after the game came may see it, then within two more
  // periods the compare timer has attached it. The one exception is a game that came within the
  // watch period in which a game that could not be opened ended: with handle 0 kept from that one
  // and no process id, the watch cannot see that it is another game, and the failed open is not
  // retried every period (its notice would come every period).
  const GameProcess* g = r.world.Running();
  if (g != nullptr && r.watchesSinceGameStart >= 3 && !r.cameRightAfterAnUnopenedGame) {
    const GameProcess* held = r.world.ByHandle(r.session.processHandle);
    const bool attached = held != nullptr && held->pid == g->pid;
    const auto told = r.world.notices.find(g->pid);
    const bool toldNoAccess = !g->openable && told != r.world.notices.end() && told->second == 1;
    if (!attached && !toldNoAccess) return "a game that runs for three watch periods is not attached";
  }
  return std::nullopt;
}

// What decides a run's future, as text: two orders that lead to the same state need walking once.
std::string Key(const ProgramRun& r) {
  std::string k;
  auto put = [&k](long long v) { k += std::to_string(v) + ','; };
  for (const GameProcess& g : r.world.games) { put(g.pid); put(g.alive); put(g.openable); put(g.record); }
  k += '|';
  for (const auto& [h, pid] : r.world.handles) { put(h); put(pid); }
  k += '|';
  for (const auto& [pid, n] : r.world.notices) { put(pid); put(n); }
  k += '|';
  put(r.session.processHandle); put(r.session.startupHandle); put(r.session.gameFound);
  for (const auto& [box, state] : r.window.checked) { put(static_cast<int>(box)); put(state); }
  for (const auto& [timer, ms] : r.window.intervals) { put(static_cast<int>(timer)); put(ms); }
  k += r.window.status + '|';
  put(r.window.statusColor); put(r.money.value); put(r.money.entered); put(r.base.address);
  put(r.keep.processHandle.value_or(0xFFFFFFFF)); put(r.keep.onWritten); put(r.keep.original.empty());
  put(r.watchesSinceCompare); put(r.lockTickedSincePeriod); put(r.watchesSinceGameStart);
  put(r.unopenedGameEndedThisPeriod); put(r.cameRightAfterAnUnopenedGame);
  return k;
}

struct Explorer {
  int depth;
  long long runs = 0;
  std::optional<std::string> failure;
  std::unordered_map<std::string, int> seen;  // state -> most steps left when it was walked

  void Explore(const ProgramRun& r, int left) {
    if (failure) return;
    ++runs;
    if (left == 0) return;
    auto [at, fresh] = seen.try_emplace(Key(r), left);
    if (!fresh) {
      if (at->second >= left) return;
      at->second = left;
    }
    for (const Event& e : Events()) {
      if (!e.enabled(r)) continue;
      ProgramRun next = r;
      next.path += std::string(" ") + e.name;
      e.apply(next);
      if (const std::optional<std::string> broken = Broken(next)) {
        failure = *broken + " after:" + next.path;
        return;
      }
      Explore(next, left - 1);
    }
  }
};

// How the program starts: with no game, with one it can open (in its menu or in a match), or with
// one it cannot open. Then the start-up attachment, as the window's creation runs it.
ProgramRun StartUp(const char* how) {
  ProgramRun r;
  r.path = how;
  const std::string h = how;
  if (h != "no-game") {
    r.world.games.push_back({r.world.nextPid++, true, h != "unopenable-game", h == "game-in-match" ? 0x1000000 : 0});
    r.startupPid = r.world.games.back().pid;
  } else {
    r.watchesSinceGameStart = -1;
  }
  game::AttachGame(r.session, r.world, r.window, game::AttachForm::StartUp);
  return r;
}

TEST(PlayerOrders, EveryOrderUpToTenStepsKeepsThePlayersPromises) {
  for (const char* how : {"no-game", "game-in-menu", "game-in-match", "unopenable-game"}) {
    Explorer explorer{10};
    explorer.Explore(StartUp(how), explorer.depth);
    EXPECT_FALSE(explorer.failure) << *explorer.failure;
    EXPECT_GT(explorer.runs, 10000) << how << ": the orders were walked";
  }
}

// The order a native host meets at once: the game comes after the start-up attachment and before
// the first watch tick. Spelled out, so that a failure names it.
TEST(PlayerOrders, AGameStartedBeforeTheFirstWatchTickIsAttachedWithTheNotice) {
  ProgramRun r = StartUp("no-game");
  StartGame(r, true);
  Watch(r);
  EXPECT_EQ(r.window.status, text::kGameName);
  ASSERT_EQ(r.window.TimerInterval(Timer::Compare), 2000) << "the compare timer must attach the game";
  game::AttachGame(r.session, r.world, r.window, game::AttachForm::Compare);
  EXPECT_EQ(r.world.Live(r.session.processHandle), r.world.Running());
  EXPECT_EQ(r.world.notices[r.world.Running()->pid], 1);
  EXPECT_EQ(r.window.TimerInterval(Timer::Compare), 0);
  // Attached: later watch ticks start nothing more.
  Watch(r);
  EXPECT_EQ(r.window.TimerInterval(Timer::Compare), 0);
}

// Its companion: such a game that cannot be opened is told once, and its open is not retried.
TEST(PlayerOrders, AnUnopenableGameStartedBeforeTheFirstWatchTickIsToldOnceAndNotRetried) {
  ProgramRun r = StartUp("no-game");
  StartGame(r, false);
  Watch(r);
  game::AttachGame(r.session, r.world, r.window, game::AttachForm::Compare);
  for (int i = 0; i < 4; ++i) {
    Watch(r);
    EXPECT_EQ(r.window.TimerInterval(Timer::Compare), 0) << "tick " << i;
  }
  EXPECT_EQ(r.world.notices[r.world.Running()->pid], 1);
}

// The About box over every order of its events: the player opens it (only while none is open: the
// box is task-modal, so the menu cannot open meanwhile), closes it, and the 1000 ms timer ticks.
// The promises: an open box always has its timer running (or it would never close itself); a box
// that shows a count shows one less than the count shown before it, across boxes, and starts again
// from 5 only after a box closed itself at 0; the count stays between 1 and 6.
struct AboutRun {
  int32_t interval = 0;  // the About timer's, by the window's rule
  int countdown = ui::kAboutCountdownStart;
  bool boxOpen = false;
  int lastShown = ui::kAboutCountdownStart;  // 6: the next count shown must be 5
  std::string path;
};

std::optional<std::string> WalkAbout(const AboutRun& r, int left) {
  if (r.boxOpen && r.interval == 0) return "an open About box whose timer is stopped, after:" + r.path;
  if (r.countdown < 1 || r.countdown > 6) return "the count left 1 to 6, after:" + r.path;
  if (left == 0) return std::nullopt;
  auto set = [](AboutRun& n, int32_t ms) {
    if (const auto next = ui::NextTimerInterval(n.interval, ms)) n.interval = *next;
  };
  std::vector<AboutRun> nexts;
  if (!r.boxOpen) {
    AboutRun n = r;
    n.path += " open";
    set(n, 1000);
    n.boxOpen = true;
    nexts.push_back(n);
  } else {
    AboutRun n = r;
    n.path += " close";
    n.boxOpen = false;
    nexts.push_back(n);
  }
  if (r.interval > 0) {
    AboutRun n = r;
    n.path += " tick";
    const ui::AboutTick tick = ui::NextAboutTick(n.boxOpen, n.countdown);
    if (tick.text) {
      const int shown = n.countdown - 1;
      if (shown != n.lastShown - 1) return "a count shown out of turn, after:" + n.path;
      n.lastShown = shown == 0 ? ui::kAboutCountdownStart : shown;
    }
    if (tick.closeBox) {
      if (!tick.text || n.lastShown != ui::kAboutCountdownStart) return "a box closed before it showed 0, after:" + n.path;
      n.boxOpen = false;
    }
    n.countdown = tick.countdown;
    if (tick.stopTimer) set(n, 0);
    nexts.push_back(n);
  }
  for (const AboutRun& n : nexts)
    if (std::optional<std::string> broken = WalkAbout(n, left - 1)) return broken;
  return std::nullopt;
}

TEST(PlayerOrders, EveryOrderOfTheAboutBoxUpToSixteenSteps) {
  EXPECT_EQ(WalkAbout(AboutRun{}, 16), std::nullopt);
}

}  // namespace
}  // namespace ravkit
