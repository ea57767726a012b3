// What a player does and what the game does, over every order of their events up to a depth, driven
// through the program's own objects: the game's watch and attachment (game::Game), the four boxes'
// features (features::BoxFeatures: both patches, both locks and their dialog), the global keys
// (ui::PressBoxKey) and the About box's count (ui::AboutCount). The events: the game started (with
// or without the rights the features need), ended, in a match or in its menu; a tick of any running
// timer; a click on a box, whose lock dialog is confirmed with a number, confirmed with 0 or
// cancelled; Ctrl+Shift+F1..F4. A box the program opens (a lock's dialog, the restart or no-access
// notice) runs its own message loop, so one more event may come while it is open.
//
// Time is kept in milliseconds. The timers tick at the periods the program gives them
// (base/TimerPeriods through the program's own calls, the compare timer's from the watch); a host
// decides only which of two ticks due at the same moment comes first, and when the player and the
// game act between ticks, so every such order is tried. The promises below are written in the times
// a player sees (README, docs/behaviour.md), never taken from the program, so that a wrong period
// breaks one of them. After every step, and as time comes to each tick:
//   - the watch looks for the game every 2000 ms from start-up: the status line changes only on that
//     beat, says the game runs within 2000 ms of its start and that it does not within 2000 ms of
//     its end;
//   - a game that has run for 4000 ms (the first look that sees it, then the compare tick) is
//     attached, or its no-access notice was shown; every game attached after start-up was told with
//     one notice, the one attached at start-up with none (unless it could not be opened);
//   - nothing is written through a handle of a game that has ended;
//   - a lock's timer runs exactly while its box is checked and the number it holds is above 0: the
//     number confirmed last in its dialog (a cancel keeps the one before; 0 holds nothing), or
//     10000 when its key turned it on before any was confirmed;
//   - a lock writes only that number, only into its own field of the record of the match being
//     played, first 2000 ms after it was switched on and then every 2000 ms, and while it runs in
//     an attached game's match no more than 2000 ms pass without its write;
//   - a patch's range holds the game's own bytes or the whole patch, never anything else; after a
//     click or a key with a game attached it holds the patch when the box is checked and the
//     game's own bytes when it is clear;
//   - a key turns its own box over and no other, with the rising pair when it turned on and the
//     falling pair when it turned off while a game is attached, one low 220 Hz note of 200 ms when
//     none is; while a lock's dialog is open a key does nothing at all.
// The program's objects are not copied: each order is taken again from start-up. So that this stays
// within seconds, the walks are bounded: by their depth (a step with an event inside a box counts
// two), by three games per run, by the events inside a box (a tick, the game starting or ending, a
// key) and by giving one only to a dialog that is confirmed; each walk clicks the boxes of one lock
// and one patch from two of the four ways the program starts (the keys' walk reaches all four boxes
// by their keys); a state reached by several orders is walked once, its times taken as ages up to
// the longest bound a promise has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/Texts.h"
#include "base/TimerPeriods.h"
#include "features/BoxFeatures.h"
#include "game/Game.h"
#include "ui/AboutCountdown.h"
#include "ui/BoxKeys.h"
#include "ui/MainWindowLayout.h"
#include "ui/ToneWave.h"
#include "Fakes.h"

namespace ravkit {
namespace {

// The player's times.
constexpr int64_t kLookMs = 2000;          // the watch's beat, from start-up
constexpr int64_t kHoldMs = 2000;          // a lock's writes
constexpr int64_t kAttachWithinMs = 4000;  // from a game's start to its attachment
constexpr int64_t kAboutCountMs = 1000;    // the About box's count

// The game as it lies in memory (docs/behaviour.md).
constexpr int32_t kPointer = 0xA1E0C4;
constexpr int32_t kKeyFirstNumber = 10000;  // what a lock's key holds before any number was confirmed

struct LockRow {
  CheckBox box;
  Timer timer;
  int32_t field;  // in the match's record
  const char* name;
};
constexpr std::array<LockRow, 2> kLocks{{
    {CheckBox::Money, Timer::Money, 0x24C, "money"},
    {CheckBox::Power, Timer::Power, 0x52D0, "power"},
}};

// Each patch's range and the whole patch in it, as the tables compose it (the later site deciding
// the bytes it shares with an earlier one): 18 bytes for "电力负载为0", 11 for "快速建造". The game's
// own code there is no byte pattern of either patch.
struct PatchRow {
  CheckBox box;
  uint32_t first;
  std::vector<uint8_t> on;
  const char* name;
  std::size_t offset = 0;    // of its range in a game's code below
  std::vector<uint8_t> own;  // the game's own bytes in its range
};
uint8_t OwnByte(uint32_t address) { return static_cast<uint8_t>(address * 37u + 11u); }
const std::array<PatchRow, 2>& Patches() {
  static const std::array<PatchRow, 2> rows = [] {
    std::array<PatchRow, 2> r{{
        {CheckBox::PowerLoad, 0x4E3A3E,
         {0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11},
         "power-load"},
        {CheckBox::FastBuild, 0x4B8E87, {0xC7, 0x46, 0x24, 0x36, 0x00, 0x00, 0x00, 0x90, 0x8B, 0x54, 0x24}, "fast-build"},
    }};
    r[1].offset = r[0].on.size();
    for (PatchRow& p : r)
      for (uint32_t i = 0; i < p.on.size(); ++i) p.own.push_back(OwnByte(p.first + i));
    return r;
  }();
  return rows;
}
using Code = std::array<uint8_t, 18 + 11>;  // both ranges of one game
Code OwnCode() {
  Code c{};
  for (const PatchRow& p : Patches()) std::copy(p.own.begin(), p.own.end(), c.begin() + static_cast<long>(p.offset));
  return c;
}
// Where an address of the game lies in its Code; -1 outside both ranges.
int CodeIndex(uint32_t address) {
  for (const PatchRow& p : Patches())
    if (address >= p.first && address < p.first + p.on.size()) return static_cast<int>(p.offset + (address - p.first));
  return -1;
}
bool RangeHolds(const Code& code, const PatchRow& p, const std::vector<uint8_t>& bytes) {
  return std::equal(bytes.begin(), bytes.end(), code.begin() + static_cast<long>(p.offset));
}

// README's keys: Ctrl+Shift with F1..F4, one per box in the order of the window.
struct KeyRow {
  uint32_t virtualKey;
  CheckBox box;
  const char* name;
};
constexpr std::array<KeyRow, 4> kKeys{{
    {0x70, CheckBox::PowerLoad, "F1"},
    {0x71, CheckBox::FastBuild, "F2"},
    {0x72, CheckBox::Money, "F3"},
    {0x73, CheckBox::Power, "F4"},
}};

// The system's side of RegisterHotKey: the id the window registered for Ctrl+Shift with this key,
// which WM_HOTKEY hands back; 0 for none.
int HotkeyId(uint32_t virtualKey) {
  constexpr uint32_t kCtrlShift = 0x0002 | 0x0004;
  for (const ui::ChildRow& row : ui::kChildRows)
    if (row.kind == ui::ChildKind::CheckBox && row.virtualKey == virtualKey && ui::kBoxKeyModifiers == kCtrlShift)
      return row.id;
  return 0;
}

const std::vector<uint8_t>& LowNote() {
  static const std::vector<uint8_t> note = ui::OneNoteWave(220, 200);
  return note;
}

const char* BoxName(CheckBox box) {
  switch (box) {
    case CheckBox::PowerLoad: return "power-load";
    case CheckBox::FastBuild: return "fast-build";
    case CheckBox::Money: return "money";
    case CheckBox::Power: return "power";
  }
  return "?";
}

// One "Game.exe" process as the system knows it.
struct GameProcess {
  uint32_t pid = 0;
  bool alive = true;
  bool openable = true;  // false: it runs with rights this program does not have
  int32_t record = 0;    // the match's record; 0 while the game sits in its menu
  int64_t startedAt = 0;
  int64_t recordSince = 0;
  // It came within the watch period in which a game that could not be opened ended: without a
  // process id the watch cannot tell the two apart (docs/behaviour.md), so it is not held to be
  // attached in time.
  bool cameRightAfterAnUnopenedGame = false;
  Code code = OwnCode();
};

enum class Kind { Start, StartUnopenable, End, Match, Menu, Fire, Click, Key };
enum class Answer { None, Confirm, ConfirmZero, Cancel };
constexpr int32_t kConfirmed = 500;

struct Event {
  Kind kind;
  int which = 0;  // Fire: the timer; Click: the box; Key: the row of kKeys
};
struct Step {
  Event event;
  Answer answer = Answer::None;  // a lock's dialog, when the click opens one
  std::optional<Event> inside;   // an event while a box the step opens is up
};

// What the player expects of a lock.
struct LockModel {
  int32_t held = 0;
  bool entered = false;  // a number was confirmed in its dialog
  std::optional<int64_t> onSince;
  std::optional<int64_t> lastWrite;
};

// One run of the program beside the system and the game; each write checked as it is made.
class PlayerRun final : public game::GameHost, public features::GameAccess, public features::NumberInput {
 public:
  fakes::FakeWindow window;
  game::Game game{*this};
  features::BoxFeatures features{*this};

  std::vector<GameProcess> games;        // every game ever started, in order
  std::map<uint32_t, uint32_t> handles;  // open handle -> pid
  std::map<uint32_t, int64_t> openedAt;  // open handle -> when
  std::map<uint32_t, int> notices;       // pid -> notices shown for it
  uint32_t lastOpened = 0, nextPid = 100, nextHandle = 0x40;
  int32_t nextRecord = 0x2000000;
  uint32_t startupPid = 0;
  int64_t noGameSince = 0;
  bool unopenedEndedSinceLook = false;
  std::array<LockModel, 2> locks;
  std::vector<std::string> faults;

  // The step being taken.
  const Step* step = nullptr;
  bool insideRan = false, insideRefused = false, asked = false, dialogOpen = false;
  int clickedLock = -1;

  PlayerRun(const PlayerRun&) = delete;
  PlayerRun& operator=(const PlayerRun&) = delete;
  PlayerRun() = default;

  GameProcess* Running() {
    for (GameProcess& g : games)
      if (g.alive) return &g;
    return nullptr;
  }
  const GameProcess* Running() const { return const_cast<PlayerRun*>(this)->Running(); }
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
  // The game the session holds, while it runs.
  GameProcess* Attached() { return Live(game.Session().processHandle); }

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
      openedAt[nextHandle] = window.now;
      return nextHandle;
    }
    return 0;
  }
  void ShowRestartNotice() override {
    ++notices[lastOpened];
    RunInside();
  }
  void ShowNoAccessNotice() override {
    ++notices[lastOpened];
    RunInside();
  }

  // GameAccess
  int32_t ParseHexAddress(std::string_view text) override {
    return static_cast<int32_t>(std::strtoul(std::string(text).c_str(), nullptr, 16));
  }
  uint32_t ProcessHandle() override { return game.Session().processHandle; }
  bool WriteInt32(uint32_t h, int32_t address, int32_t value) override {
    GameProcess* g = Live(h);
    if (g == nullptr) {
      faults.push_back("a number written through a handle of no running game");
      return false;
    }
    for (std::size_t i = 0; i < kLocks.size(); ++i) {
      if (g->record == 0 || address != g->record + kLocks[i].field) continue;
      LockModel& lock = locks[i];
      if (!lock.onSince) faults.push_back("the " + std::string(kLocks[i].name) + " lock wrote while it holds nothing");
      else if (window.now <= *lock.onSince || (window.now - *lock.onSince) % kHoldMs != 0)
        faults.push_back("the " + std::string(kLocks[i].name) + " lock wrote off its 2000 ms beat");
      if (value != lock.held)
        faults.push_back("the " + std::string(kLocks[i].name) + " lock wrote " + std::to_string(value) + ", not its number");
      lock.lastWrite = window.now;
      return true;
    }
    faults.push_back("a number written outside the fields of the match being played");
    return true;
  }
  int32_t ReadInt32(uint32_t h, int32_t address) override {
    const GameProcess* g = Live(h);
    if (g == nullptr || address != kPointer) return -1;
    return g->record;
  }
  bool ReadBytes(uint32_t h, int32_t address, std::span<uint8_t> out) override {
    GameProcess* g = Live(h);
    if (g == nullptr) return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const int at = CodeIndex(static_cast<uint32_t>(address) + static_cast<uint32_t>(i));
      if (at < 0) return false;
      out[i] = g->code[static_cast<std::size_t>(at)];
    }
    return true;
  }
  bool WriteCode(uint32_t h, int32_t address, std::span<const uint8_t> bytes) override {
    GameProcess* g = Live(h);
    if (g == nullptr) {
      faults.push_back("code written through a handle of no running game");
      return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const int at = CodeIndex(static_cast<uint32_t>(address) + static_cast<uint32_t>(i));
      if (at < 0) {
        faults.push_back("code written outside the patches' ranges");
        return false;
      }
      g->code[static_cast<std::size_t>(at)] = bytes[i];
    }
    return true;
  }
  game::CodePlace PlaceOfCode(uint32_t h, int32_t, uint32_t) override {
    return Live(h) != nullptr ? game::CodePlace::GameCode : game::CodePlace::Unknown;
  }

  // NumberInput: the lock's dialog, answered as the step says once the event inside it came.
  bool Ask(const char*, const char*, const char*, int32_t& value) override {
    asked = true;
    if (clickedLock < 0 || step == nullptr || step->answer == Answer::None) {
      faults.push_back("a number asked for by no click that checks a lock");
      return false;
    }
    dialogOpen = true;
    RunInside();
    dialogOpen = false;
    LockModel& lock = locks[static_cast<std::size_t>(clickedLock)];
    if (step->answer == Answer::Cancel) return false;
    value = step->answer == Answer::Confirm ? kConfirmed : 0;
    lock.held = value;
    lock.entered = true;
    return true;
  }

  void RunInside();
};

bool Do(PlayerRun& r, Event e, bool inBox);

void PlayerRun::RunInside() {
  if (step == nullptr || !step->inside || insideRan) return;
  insideRan = true;
  if (!Do(*this, *step->inside, true)) insideRefused = true;
}

std::optional<int64_t> NextDue(const PlayerRun& r) {
  std::optional<int64_t> next;
  for (const auto& [timer, at] : r.window.due)
    if (r.window.TimerInterval(timer) > 0 && (!next || at < *next)) next = at;
  return next;
}

int LockIndex(CheckBox box) {
  for (std::size_t i = 0; i < kLocks.size(); ++i)
    if (kLocks[i].box == box) return static_cast<int>(i);
  return -1;
}
const PatchRow* PatchOf(CheckBox box) {
  for (const PatchRow& p : Patches())
    if (p.box == box) return &p;
  return nullptr;
}
// A lock the player has just switched on or off, by its dialog or its key.
void Switched(PlayerRun& r, int lock, bool on) {
  LockModel& m = r.locks[static_cast<std::size_t>(lock)];
  m.onSince = on && m.held > 0 ? std::optional<int64_t>(r.window.now) : std::nullopt;
}

// After a click or a key on a patch's box with a game attached, its range says what the box says.
void CheckPatchFollowsItsBox(PlayerRun& r, const PatchRow& p) {
  GameProcess* g = r.Attached();
  if (g == nullptr) return;
  const bool on = r.window.IsChecked(p.box);
  if (!RangeHolds(g->code, p, on ? p.on : p.own))
    r.faults.push_back(std::string("the ") + p.name + (on ? " box is checked and its range lacks the patch"
                                                           : " box is clear and its range lacks the game's own bytes"));
}

// Whether the event can come now: a game starts only while none runs (three per run at most), a
// timer ticks only when no other is due before it, and no click reaches the window while one of the
// program's boxes is up (the dialog and the notices are modal).
bool Enabled(const PlayerRun& r, Event e, bool inBox) {
  const GameProcess* running = r.Running();
  switch (e.kind) {
    case Kind::Start:
    case Kind::StartUnopenable: return running == nullptr && r.games.size() < 3;
    case Kind::End: return running != nullptr;
    case Kind::Match: return running != nullptr && running->record == 0;
    case Kind::Menu: return running != nullptr && running->record != 0;
    case Kind::Fire: {
      const auto timer = static_cast<Timer>(e.which);
      const std::optional<int64_t> next = NextDue(r);
      return next && timer != Timer::About && r.window.TimerInterval(timer) > 0 && r.window.due.at(timer) == *next;
    }
    case Kind::Click: return !inBox;
    case Kind::Key: return true;
  }
  return false;
}

bool Do(PlayerRun& r, Event e, bool inBox) {
  if (!Enabled(r, e, inBox)) return false;
  GameProcess* running = r.Running();
  switch (e.kind) {
    case Kind::Start:
    case Kind::StartUnopenable: {
      GameProcess g;
      g.pid = r.nextPid++;
      g.openable = e.kind == Kind::Start;
      g.startedAt = r.window.now;
      g.cameRightAfterAnUnopenedGame = r.unopenedEndedSinceLook;
      r.games.push_back(std::move(g));
      return true;
    }
    case Kind::End:
      running->alive = false;
      r.unopenedEndedSinceLook = r.game.Session().gameFound && r.game.Session().processHandle == 0;
      r.noGameSince = r.window.now;
      return true;
    case Kind::Match:
      running->record = r.nextRecord += 0x10000;
      running->recordSince = r.window.now;
      return true;
    case Kind::Menu:
      running->record = 0;
      return true;
    case Kind::Fire: {
      const auto timer = static_cast<Timer>(e.which);
      r.window.now = r.window.due.at(timer);
      r.window.due[timer] = r.window.now + r.window.TimerInterval(timer);
      switch (timer) {
        case Timer::Watch:
          r.game.OnWatchTimer(r.window);
          r.unopenedEndedSinceLook = false;
          break;
        case Timer::Compare: r.game.OnCompareTimer(r.window); break;
        case Timer::Money:
        case Timer::Power: r.features.OnLockTimer(timer); break;
        case Timer::About: break;  // its own walk
      }
      return true;
    }
    case Kind::Click: {
      const auto box = static_cast<CheckBox>(e.which);
      const bool on = !r.window.IsChecked(box);
      const int lock = LockIndex(box);
      r.window.SetChecked(box, on);  // an auto check box turns over before it tells the window
      r.clickedLock = lock;
      r.features.OnBoxClick(box, r.window, r);
      r.clickedLock = -1;
      if (lock >= 0) {
        if (r.asked != on) r.faults.push_back(on ? "a click that checks a lock asks for no number"
                                                 : "a click that clears a lock asks for a number");
        Switched(r, lock, on);
      } else {
        CheckPatchFollowsItsBox(r, *PatchOf(box));
      }
      return true;
    }
    case Kind::Key: {
      const KeyRow& key = kKeys[static_cast<std::size_t>(e.which)];
      const std::map<CheckBox, int> checkedBefore = r.window.checked;
      const std::map<Timer, int32_t> intervalsBefore = r.window.intervals;
      std::vector<Code> codeBefore;
      for (const GameProcess& g : r.games) codeBefore.push_back(g.code);
      const bool attached = r.Attached() != nullptr;
      const bool was = r.window.IsChecked(key.box);
      const std::vector<uint8_t>* tone =
          ui::PressBoxKey(HotkeyId(key.virtualKey), r.dialogOpen, r.features, r.game, r.window);
      const std::string name = std::string("Ctrl+Shift+") + key.name;
      if (r.dialogOpen) {
        const bool codeSame = [&] {
          for (std::size_t i = 0; i < r.games.size(); ++i)
            if (r.games[i].code != codeBefore[i]) return false;
          return true;
        }();
        if (tone != nullptr || r.window.checked != checkedBefore || r.window.intervals != intervalsBefore || !codeSame)
          r.faults.push_back(name + " did something while a lock's dialog was open");
        return true;
      }
      if (r.window.IsChecked(key.box) == was) r.faults.push_back(name + " did not turn its box over");
      for (const auto& [box, state] : r.window.checked) {
        const auto before = checkedBefore.find(box);
        if (box != key.box && state != (before == checkedBefore.end() ? 0 : before->second))
          r.faults.push_back(name + " turned the " + BoxName(box) + " box over");
      }
      const bool on = !was;
      if (tone == nullptr) r.faults.push_back(name + " made no sound");
      else if (attached && *tone != ui::SwitchTone(on)) r.faults.push_back(name + " sounded the wrong pair");
      else if (!attached && *tone != LowNote()) r.faults.push_back(name + " sounded no low note with no game attached");
      if (const int lock = LockIndex(key.box); lock >= 0) {
        LockModel& m = r.locks[static_cast<std::size_t>(lock)];
        if (on && !m.entered) m.held = kKeyFirstNumber;
        Switched(r, lock, on);
      } else {
        CheckPatchFollowsItsBox(r, *PatchOf(key.box));
      }
      return true;
    }
  }
  return false;
}

bool StatusSays(const PlayerRun& r, const char* text, uint32_t color) {
  return r.window.status == text && r.window.statusColor == color;
}

// The promises; the first one broken, or nothing.
std::optional<std::string> Broken(PlayerRun& r) {
  if (!r.faults.empty()) return r.faults.front();
  const int64_t now = r.window.now;
  for (int64_t at : r.window.statusChangedAt)
    if (at % kLookMs != 0) return "the status line changed off the watch's 2000 ms beat, at " + std::to_string(at) + " ms";
  const GameProcess* running = r.Running();
  if (running != nullptr && now - running->startedAt > kLookMs && !StatusSays(r, text::kGameName, kBlue))
    return "the status line does not say the game runs 2000 ms after its start";
  if (running == nullptr && now - r.noGameSince > kLookMs && !StatusSays(r, text::kGameNotRunning, kRed))
    return "the status line does not say the game is not running 2000 ms after its end";

  for (const auto& [pid, count] : r.notices) {
    if (count > 1) return "two notices for one game";
    if (pid == r.startupPid) {
      for (const GameProcess& g : r.games)
        if (g.pid == pid && g.openable) return "a notice for the game attached at start-up";
    }
  }
  const GameProcess* attached = r.Attached();
  if (attached != nullptr && attached->pid != r.startupPid) {
    const auto told = r.notices.find(attached->pid);
    if (told == r.notices.end()) return "a game attached after start-up without its notice";
  }
  if (running != nullptr && now - running->startedAt > kAttachWithinMs && !running->cameRightAfterAnUnopenedGame) {
    const auto told = r.notices.find(running->pid);
    const bool toldNoAccess = !running->openable && told != r.notices.end() && told->second == 1;
    if (attached != running && !toldNoAccess) return "a game that has run for 4000 ms is neither attached nor told";
  }

  for (std::size_t i = 0; i < kLocks.size(); ++i) {
    const LockRow& row = kLocks[i];
    const LockModel& m = r.locks[i];
    const bool holds = r.window.IsChecked(row.box) && m.held > 0;
    auto the = [&row] { return "the " + std::string(row.name); };
    if (holds != (r.window.TimerInterval(row.timer) > 0))
      return the() + " lock's timer " + (holds ? "stands while it holds a number" : "runs while it holds nothing");
    if (holds != m.onSince.has_value()) return the() + " lock's box turned over by no click or key";
    if (m.onSince && attached != nullptr && attached->record != 0) {
      int64_t since = std::max({*m.onSince, attached->recordSince, r.openedAt.at(r.game.Session().processHandle)});
      if (m.lastWrite) since = std::max(since, *m.lastWrite);
      if (now - since > kHoldMs) return the() + " lock let 2000 ms pass without holding its number";
    }
  }

  for (const GameProcess& g : r.games) {
    for (const PatchRow& p : Patches()) {
      const bool own = RangeHolds(g.code, p, p.own);
      if (!own && !RangeHolds(g.code, p, p.on))
        return std::string("the ") + p.name + " range holds neither the game's code nor the patch";
      if (&g == attached && !own && !r.window.IsChecked(p.box))
        return std::string("the ") + p.name + " box is clear and the attached game holds its patch";
    }
  }
  return std::nullopt;
}

// The program's start-up as its run takes it: the watch started, the game attached. With no game,
// with one it can open (in its menu or in a match), or with one it cannot open.
void StartUp(PlayerRun& r, const std::string& how) {
  if (how != "no-game") {
    GameProcess g;
    g.pid = r.nextPid++;
    g.openable = how != "unopenable-game";
    g.record = how == "game-in-match" ? 0x1000000 : 0;
    r.games.push_back(std::move(g));
    r.startupPid = r.games.back().pid;
  }
  r.window.SetTimerInterval(Timer::Watch, kWatchIntervalMs);
  r.game.Attach(game::AttachForm::StartUp, r.window);
}

// A step taken on the run; false when it cannot be taken there (an event not possible, a dialog or
// an event inside a box that did not come).
bool Take(PlayerRun& r, const Step& s) {
  r.step = &s;
  r.insideRan = r.insideRefused = r.asked = false;
  const bool done = Do(r, s.event, false);
  r.step = nullptr;
  return done && !r.insideRefused && (!s.inside || r.insideRan);
}

std::string Name(const Event& e) {
  switch (e.kind) {
    case Kind::Start: return "start";
    case Kind::StartUnopenable: return "start-unopenable";
    case Kind::End: return "end";
    case Kind::Match: return "match";
    case Kind::Menu: return "menu";
    case Kind::Fire: {
      static const char* const names[] = {"about", "compare", "money", "power", "watch"};
      return std::string("tick-") + names[e.which];
    }
    case Kind::Click: return std::string("click-") + BoxName(static_cast<CheckBox>(e.which));
    case Kind::Key: return std::string("Ctrl+Shift+") + kKeys[static_cast<std::size_t>(e.which)].name;
  }
  return "?";
}
std::string Name(const Step& s) {
  std::string n = Name(s.event);
  if (s.answer == Answer::Confirm) n += "(500)";
  if (s.answer == Answer::ConfirmZero) n += "(0)";
  if (s.answer == Answer::Cancel) n += "(cancel)";
  if (s.inside) n += "[" + Name(*s.inside) + "]";
  return n;
}

// What decides a run's future, as bytes: two orders that lead to the same state need walking once.
// Times go in as ages, and an age beyond every bound a promise holds it to goes in as that bound:
// what happened long enough ago no longer matters, only its beat.
std::string Key(const PlayerRun& r) {
  std::string k;
  auto put = [&k](int64_t v) { k.append(reinterpret_cast<const char*>(&v), sizeof v); };
  const int64_t now = r.window.now;
  auto age = [now](int64_t at, int64_t bound) { return std::min(now - at, bound + 1); };
  put(now % kLookMs);
  for (const GameProcess& g : r.games) {
    put(g.pid); put(g.alive); put(g.openable); put(g.record); put(age(g.startedAt, kAttachWithinMs));
    put(age(g.recordSince, kHoldMs)); put(g.cameRightAfterAnUnopenedGame);
    k.append(reinterpret_cast<const char*>(g.code.data()), g.code.size());
  }
  put(-1);
  for (const auto& [h, pid] : r.handles) { put(h); put(pid); put(age(r.openedAt.at(h), kHoldMs)); }
  put(-1);
  for (const auto& [pid, n] : r.notices) { put(pid); put(n); }
  put(-1);
  put(r.game.Session().processHandle); put(r.game.Session().startupHandle); put(r.game.Session().gameFound);
  for (const auto& [box, state] : r.window.checked) { put(static_cast<int>(box)); put(state); }
  for (const auto& [timer, ms] : r.window.intervals) { put(static_cast<int>(timer)); put(ms); }
  for (const auto& [timer, at] : r.window.due) { put(static_cast<int>(timer)); put(at - now); }
  k += r.window.status;
  put(r.window.statusColor); put(age(r.noGameSince, kLookMs)); put(r.unopenedEndedSinceLook);
  for (const LockModel& m : r.locks) {
    put(m.held); put(m.entered);
    put(m.onSince ? age(*m.onSince, kHoldMs) : -1);
    put(m.onSince ? (now - *m.onSince) % kHoldMs : -1);
    put(m.lastWrite ? age(*m.lastWrite, kHoldMs) : -1);
  }
  return k;
}

// Which events a walk tries besides the game's and the timers'.
struct Menu {
  std::vector<CheckBox> clicks;
  bool keys = false;
};

// The events of a walk; inside a box, the ones that matter there: a tick, the game starting or
// ending, a key.
std::vector<Event> Events(const Menu& menu, bool inBox) {
  std::vector<Event> out{{Kind::Start}, {Kind::End}};
  if (!inBox) out.insert(out.end(), {{Kind::StartUnopenable}, {Kind::Match}, {Kind::Menu}});
  for (Timer t : {Timer::Watch, Timer::Compare, Timer::Money, Timer::Power}) out.push_back({Kind::Fire, static_cast<int>(t)});
  if (!inBox)
    for (CheckBox box : menu.clicks) out.push_back({Kind::Click, static_cast<int>(box)});
  if (menu.keys)
    for (int k = 0; k < static_cast<int>(kKeys.size()); ++k) out.push_back({Kind::Key, k});
  return out;
}

// Whether `inside` may come while the box of step `e` is up: the game as it is now (it does not
// change before the box opens); a tick of a timer that runs now and is due first, the compare timer
// excepted while its own tick shows the notice (it stops first); in a dialog, the key of its own box
// and one of another (every key does nothing there), in a notice every key.
bool MayComeInside(const PlayerRun& r, Event e, Event inside) {
  const bool notice = e.kind == Kind::Fire;
  switch (inside.kind) {
    case Kind::Fire: {
      const auto timer = static_cast<Timer>(inside.which);
      if (r.window.TimerInterval(timer) == 0 || (notice && timer == Timer::Compare)) return false;
      for (const auto& [other, at] : r.window.due) {
        if (r.window.TimerInterval(other) == 0 || (notice && other == Timer::Compare)) continue;
        if (at < r.window.due.at(timer)) return false;
      }
      return true;
    }
    case Kind::Key:
      return notice || kKeys[static_cast<std::size_t>(inside.which)].box == static_cast<CheckBox>(e.which) ||
             inside.which == 0;
    default: return Enabled(r, inside, true);
  }
}

// The steps to try from a run: every event that can come; a click that checks a lock with each
// answer of its dialog; a compare tick (which may show a notice) and a dialog that is confirmed also
// with each event that may come inside the box.
std::vector<Step> Choices(const PlayerRun& r, const Menu& menu) {
  std::vector<Step> out;
  for (const Event& e : Events(menu, false)) {
    if (!Enabled(r, e, false)) continue;
    const bool opensDialog = e.kind == Kind::Click && LockIndex(static_cast<CheckBox>(e.which)) >= 0 &&
                             !r.window.IsChecked(static_cast<CheckBox>(e.which));
    const bool mayNotice = e.kind == Kind::Fire && static_cast<Timer>(e.which) == Timer::Compare;
    if (!opensDialog) out.push_back({e});
    for (Answer a : {Answer::Confirm, Answer::ConfirmZero, Answer::Cancel})
      if (opensDialog) out.push_back({e, a});
    if (!opensDialog && !mayNotice) continue;
    for (const Event& inside : Events(menu, true))
      if (MayComeInside(r, e, inside)) out.push_back({e, opensDialog ? Answer::Confirm : Answer::None, inside});
  }
  return out;
}

std::unique_ptr<PlayerRun> Replay(const std::string& how, const std::vector<Step>& path) {
  auto r = std::make_unique<PlayerRun>();
  StartUp(*r, how);
  for (const Step& s : path) (void)Take(*r, s);
  return r;
}

struct Walk {
  std::string how;
  Menu menu;
  long long states = 0;
  std::optional<std::string> failure;
  std::unordered_map<std::string, int> seen;  // state -> most steps left when it was walked
  std::vector<Step> path;

  std::string Path() const {
    std::string p = how;
    for (const Step& s : path) p += " " + Name(s);
    return p;
  }

  void Explore(const PlayerRun& r, int left) {
    ++states;
    if (left <= 0 || failure) return;
    auto [at, fresh] = seen.try_emplace(Key(r), left);
    if (!fresh) {
      if (at->second >= left) return;
      at->second = left;
    }
    for (const Step& s : Choices(r, menu)) {
      const int cost = s.inside ? 2 : 1;
      if (cost > left) continue;
      std::unique_ptr<PlayerRun> next = Replay(how, path);
      // Time comes to a tick: the state up to it is held to the promises at that moment.
      if (s.event.kind == Kind::Fire) {
        const std::optional<int64_t> due = NextDue(*next);
        if (due && next->window.due.count(static_cast<Timer>(s.event.which)) != 0 &&
            next->window.due.at(static_cast<Timer>(s.event.which)) == *due) {
          next->window.now = *due;
          if (std::optional<std::string> broken = Broken(*next)) {
            path.push_back(s);
            failure = *broken + " (as time came to the last tick), after: " + Path();
            return;
          }
        }
      }
      if (!Take(*next, s)) continue;
      path.push_back(s);
      if (std::optional<std::string> broken = Broken(*next)) {
        failure = *broken + ", after: " + Path();
        return;
      }
      Explore(*next, left - cost);
      path.pop_back();
      if (failure) return;
    }
  }
};

// How the program starts: with no game, with one it can open (in its menu or in a match), or with
// one it cannot open. The two a player meets most (the game started after the program, or playing
// when it starts) are walked with the money lock, "快速建造" and the keys, the other two with the
// power lock and "电力负载为0": the locks share their code, and so do the patches.
const std::vector<std::string> kCommonStarts{"no-game", "game-in-match"};
const std::vector<std::string> kOtherStarts{"game-in-menu", "unopenable-game"};

std::optional<std::string> WalkFrom(const std::vector<std::string>& starts, const Menu& menu, int depth,
                                    long long& states) {
  for (const std::string& how : starts) {
    Walk walk{how, menu};
    std::unique_ptr<PlayerRun> start = Replay(how, {});
    if (std::optional<std::string> broken = Broken(*start)) return *broken + " at start-up: " + how;
    walk.Explore(*start, depth);
    if (walk.failure) return walk.failure;
    states += walk.states;
  }
  return std::nullopt;
}

TEST(PlayerOrders, TheGameTheMoneyLockAndFastBuildUpToEightSteps) {
  long long states = 0;
  EXPECT_EQ(WalkFrom(kCommonStarts, {{CheckBox::Money, CheckBox::FastBuild}}, 8, states), std::nullopt);
  EXPECT_GT(states, 10000) << "the orders were walked";
}

TEST(PlayerOrders, TheGameThePowerLockAndPowerLoadUpToEightSteps) {
  long long states = 0;
  EXPECT_EQ(WalkFrom(kOtherStarts, {{CheckBox::Power, CheckBox::PowerLoad}}, 8, states), std::nullopt);
  EXPECT_GT(states, 10000) << "the orders were walked";
}

TEST(PlayerOrders, TheGlobalKeysAndTheMoneyLocksDialogUpToSixSteps) {
  long long states = 0;
  EXPECT_EQ(WalkFrom(kCommonStarts, {{CheckBox::Money}, true}, 6, states), std::nullopt);
  EXPECT_GT(states, 10000) << "the orders were walked";
}

// The order a native host meets at once: the game comes after the start-up attachment and before
// the first watch tick. Spelled out, so that a failure names it.
TEST(PlayerOrders, AGameStartedBeforeTheFirstWatchTickIsAttachedWithTheNotice) {
  PlayerRun r;
  StartUp(r, "no-game");
  ASSERT_TRUE(Take(r, {{Kind::Start}}));
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Watch)}}));
  EXPECT_EQ(r.window.now, 2000);
  EXPECT_EQ(r.window.status, text::kGameName);
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Compare)}})) << "the compare timer must attach the game";
  EXPECT_EQ(r.window.now, 4000);
  EXPECT_EQ(r.Attached(), r.Running());
  EXPECT_EQ(r.notices[r.Running()->pid], 1);
  // Attached: later watch ticks start nothing more.
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Watch)}}));
  EXPECT_EQ(r.window.TimerInterval(Timer::Compare), 0);
  EXPECT_EQ(Broken(r), std::nullopt);
}

// Its companion: such a game that cannot be opened is told once, and its open is not retried.
TEST(PlayerOrders, AnUnopenableGameStartedBeforeTheFirstWatchTickIsToldOnceAndNotRetried) {
  PlayerRun r;
  StartUp(r, "no-game");
  ASSERT_TRUE(Take(r, {{Kind::StartUnopenable}}));
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Watch)}}));
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Compare)}}));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Watch)}}));
    EXPECT_EQ(r.window.TimerInterval(Timer::Compare), 0) << "tick " << i;
  }
  EXPECT_EQ(r.notices[r.Running()->pid], 1);
  EXPECT_EQ(Broken(r), std::nullopt);
}

// A checked lock box whose dialog was cancelled before any number was confirmed holds nothing: its
// timer stays idle and nothing is written, until a number above 0 comes by the dialog or the key.
TEST(PlayerOrders, ACheckedLockWhoseDialogWasCancelledStaysIdle) {
  PlayerRun r;
  StartUp(r, "game-in-match");
  const Event click{Kind::Click, static_cast<int>(CheckBox::Power)};
  const Event tick{Kind::Fire, static_cast<int>(Timer::Watch)};
  ASSERT_TRUE(Take(r, {click, Answer::Cancel}));
  EXPECT_TRUE(r.window.IsChecked(CheckBox::Power));
  EXPECT_EQ(r.window.TimerInterval(Timer::Power), 0);
  ASSERT_TRUE(Take(r, {tick}));
  ASSERT_TRUE(Take(r, {click}));                       // cleared
  ASSERT_TRUE(Take(r, {click, Answer::ConfirmZero}));  // 0 holds nothing either
  EXPECT_EQ(r.window.TimerInterval(Timer::Power), 0);
  ASSERT_TRUE(Take(r, {click}));
  ASSERT_TRUE(Take(r, {click, Answer::Confirm}));
  EXPECT_EQ(r.window.TimerInterval(Timer::Power), 2000);
  ASSERT_TRUE(Take(r, {tick}));
  ASSERT_TRUE(Take(r, {{Kind::Fire, static_cast<int>(Timer::Power)}}));
  EXPECT_EQ(r.window.now, 4000);
  ASSERT_TRUE(r.locks[1].lastWrite.has_value());
  EXPECT_EQ(*r.locks[1].lastWrite, 4000);
  EXPECT_EQ(Broken(r), std::nullopt);
}

// The About box over every order of its events, through the program's own count: the player opens
// it (only while none is open: the box is task-modal, so the menu cannot open meanwhile), closes
// it, and the About timer ticks at the period the program gives it. The promises: an open box
// always has its timer running (or it would never close itself); a box that shows a count shows one
// less than the count shown before it, across boxes, and starts again from 5 only after a box
// closed itself at 0, which it does exactly when it shows 0; in one box the counts come 1000 ms
// apart, and the first within 1000 ms of its opening.
struct AboutScreenFake {
  const fakes::FakeWindow* window = nullptr;  // while the count shows the box
  bool open = false;
  bool timedWhenShown = false;  // the About timer ran as the box came up
  std::vector<std::string> texts;  // of the box open now
  int closes = 0;
  // On Windows the box is modal: everything after this call comes while it is up.
  void Show(const std::string& text) {
    open = true;
    timedWhenShown = window != nullptr && window->TimerInterval(Timer::About) > 0;
    texts = {text};
  }
  void SetText(const std::string& text) { texts.push_back(text); }
  void Close() {
    ++closes;
    open = false;
  }
};
static_assert(ui::AboutScreen<AboutScreenFake>);

struct AboutRun {
  ui::AboutCount count;
  fakes::FakeWindow window;
  AboutScreenFake screen;
  int lastShown = 6;             // the next count shown must be one less
  int64_t openedAt = 0;
  std::optional<int64_t> lastCountAt;  // in the box open now
  std::string path;
};

// The count in a text of the box, or -1 for its first form.
int CountIn(const std::string& text) {
  const std::size_t open = text.find("   (");
  if (open == std::string::npos) return -1;
  return std::atoi(text.c_str() + open + 4);
}

std::optional<std::string> AboutBroken(const AboutRun& r) {
  if (r.screen.open && r.window.TimerInterval(Timer::About) == 0) return "an open About box whose timer is stopped";
  if (r.screen.open && r.window.now - r.lastCountAt.value_or(r.openedAt) > kAboutCountMs)
    return "an open About box went 1000 ms without its next count";
  return std::nullopt;
}

std::optional<std::string> WalkAbout(const AboutRun& r, int left, long long& states) {
  ++states;
  if (std::optional<std::string> broken = AboutBroken(r)) return *broken + ", after:" + r.path;
  if (left == 0) return std::nullopt;
  std::vector<AboutRun> nexts;
  if (!r.screen.open) {
    AboutRun n = r;
    n.path += " open";
    n.screen.window = &n.window;
    n.count.Show(n.screen, n.window);
    n.screen.window = nullptr;
    if (!n.screen.open || n.screen.texts.size() != 1 || CountIn(n.screen.texts[0]) != -1)
      return "the About box did not open in its first form, after:" + n.path;
    if (!n.screen.timedWhenShown) return "the About box came up before its timer ran, after:" + n.path;
    n.openedAt = n.window.now;
    n.lastCountAt.reset();
    nexts.push_back(n);
  } else {
    AboutRun n = r;
    n.path += " close";
    n.screen.open = false;
    nexts.push_back(n);
  }
  if (r.window.TimerInterval(Timer::About) > 0) {
    AboutRun n = r;
    n.path += " tick";
    n.window.now = n.window.due.at(Timer::About);
    if (std::optional<std::string> broken = AboutBroken(n)) return *broken + " (as time came to the tick), after:" + n.path;
    n.window.due[Timer::About] = n.window.now + n.window.TimerInterval(Timer::About);
    const std::size_t textsBefore = n.screen.texts.size();
    const int closesBefore = n.screen.closes;
    const bool wasOpen = n.screen.open;
    n.count.OnTimer(wasOpen, n.screen, n.window);
    if (n.screen.texts.size() > textsBefore) {
      if (!wasOpen) return "a count written with no box open, after:" + n.path;
      const int shown = CountIn(n.screen.texts.back());
      if (shown != n.lastShown - 1) return "a count shown out of turn, after:" + n.path;
      if (n.lastCountAt && n.window.now - *n.lastCountAt != kAboutCountMs)
        return "two counts of one box not 1000 ms apart, after:" + n.path;
      n.lastCountAt = n.window.now;
      n.lastShown = shown == 0 ? 6 : shown;
      if ((shown == 0) != (n.screen.closes > closesBefore)) return "the box did not close exactly at 0, after:" + n.path;
    } else if (n.screen.closes > closesBefore) {
      return "a box closed without showing 0, after:" + n.path;
    }
    nexts.push_back(n);
  }
  for (const AboutRun& n : nexts)
    if (std::optional<std::string> broken = WalkAbout(n, left - 1, states)) return broken;
  return std::nullopt;
}

TEST(PlayerOrders, EveryOrderOfTheAboutBoxUpToSixteenSteps) {
  AboutRun start;
  start.count.SetCountdown(ui::kAboutCountdownStart);  // as the program's start-up does
  long long states = 0;
  EXPECT_EQ(WalkAbout(start, 16, states), std::nullopt);
  EXPECT_GT(states, 10000) << "the orders were walked";
}

}  // namespace
}  // namespace ravkit
