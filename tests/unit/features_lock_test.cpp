// The value locks against the fake game (one memory per process handle), the fake window and a
// scripted input dialog.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "features/DecimalText.h"
#include "features/ValueLock.h"
#include "features/ValueLocks.h"
#include "Fakes.h"

namespace ravkit::features {
namespace {

using fakes::FakeGame;
using fakes::FakeWindow;
using fakes::Write;

constexpr int32_t kPointer = FakeGame::kPointer;

// Answers each dialog with the next scripted reply: text to confirm, or nothing to cancel.
class ScriptedDialog final : public NumberInput {
 public:
  std::vector<std::optional<std::string>> replies;
  std::vector<std::string> shown;  // "title|prompt|initial"
  std::function<void()> whileOpen;

  bool Ask(const char* prompt, const char* title, const char* initialText, int32_t& value) override {
    shown.push_back(std::string(title) + "|" + prompt + "|" + initialText);
    if (whileOpen) whileOpen();
    const auto reply = replies.at(shown.size() - 1);
    if (!reply) return false;
    value = DecimalTextToInt32(*reply);
    return true;
  }
};

struct Locks : ::testing::Test {
  FakeGame game;
  FakeWindow window;
  ScriptedDialog dialog;
  LockBase base;
  ValueLock money = kMoneyLockAtStart;
  ValueLock power = kPowerLockAtStart;

  void Click(ValueLock& lock, int newState) {
    window.checked[lock.checkBox] = newState;
    OnLockClick(lock, base, window, game, dialog);
  }
  // One tick of each running lock timer, as the window would deliver them.
  void Ticks() {
    if (window.TimerInterval(money.timer) > 0) OnLockTick(money, base, game);
    if (window.TimerInterval(power.timer) > 0) OnLockTick(power, base, game);
  }
};

// Each lock through a click on its box, its dialog and a tick, against the game's record as the
// game keeps it (money at +0x24C, power at +0x52D0) and the dialogs a player sees.
TEST_F(Locks, EachBoxAsksInItsOwnDialogAndHoldsItsOwnFieldOfTheRecord) {
  struct Case {
    const ValueLock* lock;
    CheckBox box;
    const char* title;
    const char* prompt;
    Timer timer;
    Timer otherTimer;
    int32_t field;
    int32_t otherField;
  };
  const Case cases[] = {
      {&kMoneyLockAtStart, CheckBox::Money, "金钱", "请输入金钱数", Timer::Money, Timer::Power, 0x24C, 0x52D0},
      {&kPowerLockAtStart, CheckBox::Power, "电力", "请输入电量", Timer::Power, Timer::Money, 0x52D0, 0x24C},
  };
  for (const Case& c : cases) {
    FakeGame g;
    FakeWindow w;
    ScriptedDialog d;
    LockBase b;
    ValueLock lock = *c.lock;
    g.handle = 7;
    g.AddProcess(7, 0x1820000);
    d.replies = {"4321"};
    w.checked[c.box] = 1;
    OnLockClick(lock, b, w, g, d);
    ASSERT_EQ(d.shown.size(), 1u) << c.title;
    EXPECT_EQ(d.shown[0], std::string(c.title) + "|" + c.prompt + "|10000");
    EXPECT_EQ(w.TimerInterval(c.timer), 2000) << c.title;
    EXPECT_EQ(w.TimerInterval(c.otherTimer), 0) << c.title;
    EXPECT_TRUE(g.writes.empty()) << c.title;
    OnLockTick(lock, b, g);
    ASSERT_EQ(g.writes.size(), 1u) << c.title;
    EXPECT_EQ(g.writes[0].address, 0x1820000 + c.field) << c.title;
    EXPECT_EQ(g.writes[0].value, 4321) << c.title;
    EXPECT_EQ(g.Word(7, 0x1820000 + c.otherField), 0) << c.title;
  }
}

TEST_F(Locks, CheckingAndConfirmingHoldsFromTheFirstTickNotDuringTheClick) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"10000"};
  Click(money, 1);
  EXPECT_EQ(dialog.shown.at(0), std::string(text::kMoneyDialogTitle) + "|" + text::kMoneyPrompt + "|10000");
  EXPECT_EQ(base.address, 0x1820000);
  EXPECT_EQ(window.TimerInterval(Timer::Money), 2000);
  EXPECT_TRUE(game.writes.empty());  // nothing during the click
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.writes[0].address, 0x1820000 + 0x24C);
  EXPECT_EQ(game.writes[0].value, 10000);
  game.SetWord(7, 0x1820000 + 0x24C, 3);  // the game spends
  Ticks();
  EXPECT_EQ(game.Money(7, 0x1820000), 10000);
}

// The lock's states from its check box and dialog: each row starts from a lock holding 5000.
TEST_F(Locks, StateTable) {
  struct Case { const char* name; int state; std::optional<std::string> reply; int32_t value; int32_t interval; };
  const Case cases[] = {
      {"uncheck", 0, std::nullopt, 5000, 0},
      {"check, cancel keeps the value", 1, std::nullopt, 5000, 2000},
      {"check, confirm", 1, "300", 300, 2000},
      {"check, confirm 0", 1, "0", 0, 0},
      {"check, confirm negative", 1, "-20", -20, 0},
      {"check, confirm empty", 1, "", 0, 0},
      {"check, confirm pasted 12abc", 1, "12abc", 12, 2000},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    ScriptedDialog d;
    LockBase b;
    ValueLock lock = kMoneyLockAtStart;
    lock.value = 5000;
    w.intervals[lock.timer] = 2000;
    w.checked[lock.checkBox] = c.state;
    d.replies = {c.reply};
    OnLockClick(lock, b, w, game, d);
    EXPECT_EQ(lock.value, c.value) << c.name;
    EXPECT_EQ(w.TimerInterval(lock.timer), c.interval) << c.name;
    EXPECT_EQ(d.shown.size(), c.state == 1 ? 1u : 0u) << c.name;
    // A lock that was already holding 2000 keeps its phase when it stays at 2000.
    EXPECT_EQ(w.restarts[lock.timer], 0) << c.name;
  }
}

// The lock's global key among clicks: each row starts from a fresh lock (nothing entered yet) and
// runs its steps: K = the key, "N" = check and confirm N, C = check and cancel, U = uncheck.
TEST_F(Locks, HotkeyStateTable) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    int checked;
    int32_t value;
    int32_t interval;
    std::size_t dialogs;
  };
  const Case cases[] = {
      {"key on before any number holds 10000", {"K"}, 1, 10000, 2000, 0},
      {"key on, key off stops", {"K", "K"}, 0, 10000, 0, 0},
      {"key turns a lock held by a click off", {"300", "K"}, 0, 300, 0, 1},
      {"key on after a confirmed number holds it", {"300", "U", "K"}, 1, 300, 2000, 1},
      {"off and on again by key keeps the number", {"300", "K", "K"}, 1, 300, 2000, 1},
      {"a cancelled dialog entered nothing", {"C", "U", "K"}, 1, 10000, 2000, 1},
      {"a confirmed 0 holds nothing, as after the dialog", {"0", "U", "K"}, 1, 0, 0, 1},
      {"a confirmed negative holds nothing", {"-20", "U", "K"}, 1, -20, 0, 1},
      {"the last number confirmed wins", {"300", "U", "45", "U", "K"}, 1, 45, 2000, 2},
      {"a click after the key, cancelled, keeps holding", {"K", "U", "C"}, 1, 10000, 2000, 1},
      {"a click after the key, confirmed, holds the new number", {"K", "U", "77", "U", "K"}, 1, 77, 2000, 1},
  };
  for (const Case& c : cases) {
    FakeWindow w;
    ScriptedDialog d;
    LockBase b;
    ValueLock lock = kMoneyLockAtStart;
    for (const std::string& step : c.steps) {
      if (step == "K") {
        const bool on = OnLockHotkey(lock, b, w, game);
        EXPECT_EQ(on, w.IsChecked(lock.checkBox)) << c.name;
        continue;
      }
      w.checked[lock.checkBox] = step == "U" ? 0 : 1;
      if (step == "C") d.replies.push_back(std::nullopt);
      else if (step != "U") d.replies.push_back(step);
      OnLockClick(lock, b, w, game, d);
    }
    EXPECT_EQ(w.IsChecked(lock.checkBox) ? 1 : 0, c.checked) << c.name;
    EXPECT_EQ(lock.value, c.value) << c.name;
    EXPECT_EQ(w.TimerInterval(lock.timer), c.interval) << c.name;
    EXPECT_EQ(d.shown.size(), c.dialogs) << c.name;
  }
}

TEST_F(Locks, HotkeyRereadsTheBaseAndHoldsFromTheFirstTick) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"500"};
  Click(power, 1);  // reads the base at 0x1820000
  game.SetWord(7, kPointer, 0x1900000);
  game.SetWord(7, 0x1900000 + 0x24C, 0);
  game.SetWord(7, 0x1900000 + 0x52D0, 0);
  const int readsBefore = game.reads;
  EXPECT_TRUE(OnLockHotkey(money, base, window, game));
  EXPECT_GT(game.reads, readsBefore);
  EXPECT_EQ(base.address, 0x1900000);
  EXPECT_TRUE(game.writes.empty());  // nothing during the key
  EXPECT_EQ(dialog.shown.size(), 1u);
  Ticks();
  ASSERT_EQ(game.writes.size(), 2u);
  EXPECT_EQ(game.writes[0].address, 0x1900000 + 0x24C);
  EXPECT_EQ(game.writes[0].value, 10000);
  EXPECT_EQ(game.writes[1].address, 0x1900000 + 0x52D0);  // the power lock follows the new base too
  EXPECT_EQ(game.writes[1].value, 500);
  EXPECT_FALSE(OnLockHotkey(money, base, window, game));
  game.writes.clear();
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u);  // only power still holds
  EXPECT_EQ(game.writes[0].address, 0x1900000 + 0x52D0);
}

TEST_F(Locks, FirstCheckCancelledWritesNothing) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {std::nullopt};
  Click(money, 1);
  EXPECT_EQ(money.value, 0);
  EXPECT_EQ(window.TimerInterval(Timer::Money), 0);
  Ticks();
  EXPECT_TRUE(game.writes.empty());
}

TEST_F(Locks, UncheckStopsAndRecheckWithCancelResumes) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"5000", std::nullopt, "10000"};
  Click(money, 1);
  Ticks();
  Click(money, 0);
  EXPECT_EQ(window.TimerInterval(Timer::Money), 0);
  const auto written = game.writes.size();
  Ticks();
  EXPECT_EQ(game.writes.size(), written);
  Click(money, 1);  // cancel
  EXPECT_EQ(window.TimerInterval(Timer::Money), 2000);
  Ticks();
  EXPECT_EQ(game.writes.back().value, 5000);
  Click(money, 0);
  Click(money, 1);  // the dialog opens with 10000 again, confirmed at once
  EXPECT_EQ(dialog.shown.back(), std::string(text::kMoneyDialogTitle) + "|" + text::kMoneyPrompt + "|10000");
  Ticks();
  EXPECT_EQ(game.writes.back().value, 10000);
}

TEST_F(Locks, AnyClickRereadsTheSharedBase) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {std::nullopt};
  game.SetWord(7, kPointer, 0x1900000);
  Click(power, 1);  // a cancelled first check still reads the base
  EXPECT_EQ(base.address, 0x1900000);
  game.SetWord(7, kPointer, 0x1A00000);
  Click(power, 0);  // unchecking reads it too
  EXPECT_EQ(base.address, 0x1A00000);
}

// A player's session: the game's menu (no record), a match, the menu again, the next match with a
// record elsewhere. Each tick reads the pointer, so a lock follows without any click and the
// record of an ended match is never written again.
TEST_F(Locks, EveryTickFollowsTheRecordThroughMenuAndMatches) {
  game.handle = 7;
  game.SetWord(7, kPointer, 0);  // in the menu
  dialog.replies = {"10000"};
  Click(money, 1);
  EXPECT_EQ(window.TimerInterval(Timer::Money), 2000);
  Ticks();
  Ticks();
  EXPECT_TRUE(game.writes.empty()) << "nothing is written in the menu";

  game.AddProcess(7, 0x1820000);  // the first match makes its record
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u) << "the first tick after the record exists holds";
  EXPECT_EQ(game.writes[0].address, 0x1820000 + 0x24C);

  game.SetWord(7, kPointer, 0);  // back in the menu; the old record's memory stays mapped here
  game.SetWord(7, 0x1820000 + 0x24C, 0x5A5A5A5A);
  Ticks();
  Ticks();
  EXPECT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.Money(7, 0x1820000), 0x5A5A5A5A) << "the ended match's record is left alone";

  game.AddProcess(7, 0x2A40000);  // the next match, its record elsewhere
  Ticks();
  ASSERT_EQ(game.writes.size(), 2u);
  EXPECT_EQ(game.writes[1].address, 0x2A40000 + 0x24C);
  EXPECT_EQ(game.Money(7, 0x1820000), 0x5A5A5A5A);
  for (const Write& w : game.writes) EXPECT_NE(w.address, 0x24C) << "never at an offset from 0";
}

TEST_F(Locks, KeyPressedInTheMenuHoldsFromTheFirstTickOfTheMatch) {
  game.handle = 7;
  game.SetWord(7, kPointer, 0);
  EXPECT_TRUE(OnLockHotkey(power, base, window, game));
  Ticks();
  EXPECT_TRUE(game.writes.empty());
  game.AddProcess(7, 0x1820000);
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.writes[0].address, 0x1820000 + 0x52D0);
  EXPECT_EQ(game.writes[0].value, 10000);
}

TEST_F(Locks, LockSwitchedOnWithoutAGameHoldsOnceAGameHasARecord) {
  dialog.replies = {"10000"};
  Click(money, 1);  // handle 0: the read fails
  EXPECT_EQ(base.address, -1);
  EXPECT_EQ(window.TimerInterval(Timer::Money), 2000);
  Ticks();
  EXPECT_TRUE(game.writes.empty());
  // A game is attached later. Even a mapped offset-minus-one is never aimed at.
  game.handle = 9;
  game.AddProcess(9, 0x1820000);
  game.SetWord(9, 0x24B, 0);
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.writes[0].handle, 9u);
  EXPECT_EQ(game.writes[0].address, 0x1820000 + 0x24C);
}

TEST_F(Locks, RunningLockFollowsTheGameToItsNewProcess) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"10000"};
  Click(money, 1);
  Ticks();
  // The game ends and starts again; the monitor attaches the new process (new handle), still in
  // its menu: pointer 0. Nothing is written anywhere meanwhile.
  game.memory.erase(7);
  game.handle = 11;
  game.SetWord(11, kPointer, 0);
  const auto written = game.writes.size();
  Ticks();
  Ticks();
  EXPECT_EQ(game.writes.size(), written);
  // The new game enters play: its record is found at the next tick and held from then on.
  game.AddProcess(11, 0x2220000);
  Ticks();
  ASSERT_EQ(game.writes.size(), written + 1);
  EXPECT_EQ(game.writes.back().handle, 11u);
  EXPECT_EQ(game.writes.back().address, 0x2220000 + 0x24C);
  EXPECT_EQ(base.address, 0x2220000);
}

TEST_F(Locks, ReattachedGameThatCannotBeOpenedIsRetriedEveryTick) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"10000"};
  Click(money, 1);
  game.handle = 0;  // the open of the new process failed
  const int readsBefore = game.reads;
  Ticks();
  Ticks();
  EXPECT_EQ(game.reads, readsBefore + 2);
  EXPECT_TRUE(game.writes.empty());
}

TEST_F(Locks, TickSumWrapsAt32Bits) {
  game.handle = 7;
  game.SetWord(7, kPointer, -0x100);  // 0xFFFFFF00
  game.SetWord(7, 0x14C, 0);          // 0xFFFFFF00 + 0x24C wraps to 0x14C
  dialog.replies = {"10000"};
  Click(money, 1);
  Ticks();
  ASSERT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.writes[0].address, 0x14C);
}

TEST_F(Locks, OtherLockTicksDuringTheDialogUseTheBaseJustRead) {
  game.handle = 7;
  game.AddProcess(7, 0x1820000);
  dialog.replies = {"10000", "777"};
  Click(money, 1);
  game.SetWord(7, kPointer, 0x1900000);
  game.SetWord(7, 0x1900000 + 0x24C, 0);
  game.SetWord(7, 0x1900000 + 0x52D0, 0);
  dialog.whileOpen = [this] { Ticks(); };  // money ticks run nested inside the power dialog
  Click(power, 1);
  EXPECT_EQ(game.writes.back().address, 0x1900000 + 0x24C);
  EXPECT_EQ(window.TimerInterval(Timer::Power), 2000);
}

}  // namespace
}  // namespace ravkit::features
