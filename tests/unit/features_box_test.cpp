// The four check boxes found by their box: a click, a key and a lock timer's tick each reach the
// feature of that box and no other, through the program's own patches and locks.
#include <gtest/gtest.h>

#include <optional>

#include "features/BoxFeatures.h"
#include "Fakes.h"

namespace ravkit::features {
namespace {

using fakes::FakeGame;
using fakes::FakeWindow;

constexpr uint32_t kGame = 0x44;
constexpr int32_t kRecord = 0x1820000;

class Confirm final : public NumberInput {
 public:
  int asked = 0;
  bool Ask(const char*, const char*, const char*, int32_t& value) override {
    ++asked;
    value = 4321;
    return true;
  }
};

// The features of one run of the program: every test starts a run anew.
struct Boxes : ::testing::Test {
  FakeGame game;
  FakeWindow window;
  Confirm input;
  std::optional<BoxFeatures> features;

  // A game in a match with its code mapped, a window with every box clear, the locks as at start.
  void Fresh() {
    game = FakeGame{};
    game.handle = kGame;
    game.Map(kGame, 0x4E3A00, 0x100, 0x00);
    game.Map(kGame, 0x4B8E00, 0x100, 0x00);
    game.AddProcess(kGame, kRecord);
    window = FakeWindow{};
    features.emplace(game);
    input.asked = 0;
  }
  void SetUp() override { Fresh(); }
  // Where every write landed: the code writes of a patch, then the four-byte writes of a lock.
  std::vector<uint32_t> Addresses() const {
    std::vector<uint32_t> out;
    for (const fakes::CodeWrite& w : game.codeWrites) out.push_back(static_cast<uint32_t>(w.address));
    for (const fakes::Write& w : game.writes) out.push_back(static_cast<uint32_t>(w.address));
    return out;
  }
};

struct Row {
  CheckBox box;
  uint32_t firstAddress;                 // where the box's first write lands
  uint32_t end;                          // one past the last byte its writes may touch
  std::optional<Timer> lockTimer;        // a lock's timer, none for a patch
};
// A patch writes only inside its own range of the game's code (18 and 11 bytes); a lock writes its
// four bytes and nothing else.
const Row kRows[] = {
    {CheckBox::PowerLoad, 0x4E3A3E, 0x4E3A3E + 18, std::nullopt},
    {CheckBox::FastBuild, 0x4B8E87, 0x4B8E87 + 11, std::nullopt},
    {CheckBox::Money, kRecord + 0x24C, kRecord + 0x24C + 4, Timer::Money},
    {CheckBox::Power, kRecord + 0x52D0, kRecord + 0x52D0 + 4, Timer::Power},
};
TEST_F(Boxes, AClickReachesItsOwnBoxOnly) {
  for (const Row& row : kRows) {
    Fresh();
    window.checked[row.box] = 1;
    features->OnBoxClick(row.box, window, input);
    if (row.lockTimer) {
      EXPECT_EQ(input.asked, 1) << static_cast<int>(row.box);
      EXPECT_TRUE(game.writes.empty()) << "a lock writes at its first tick, not at the click";
      EXPECT_EQ(window.TimerInterval(*row.lockTimer), 2000);
      features->OnLockTimer(*row.lockTimer);
    } else {
      EXPECT_EQ(input.asked, 0) << "a patch asks nothing";
    }
    ASSERT_FALSE(Addresses().empty()) << static_cast<int>(row.box);
    EXPECT_EQ(Addresses().front(), row.firstAddress) << static_cast<int>(row.box);
    // Nothing written outside the box's own place: no other patch, no other lock.
    for (const fakes::CodeWrite& w : game.codeWrites) {
      EXPECT_GE(static_cast<uint32_t>(w.address), row.firstAddress) << static_cast<int>(row.box);
      EXPECT_LE(static_cast<uint32_t>(w.address) + w.bytes.size(), row.end) << static_cast<int>(row.box);
    }
    for (const fakes::Write& w : game.writes) EXPECT_EQ(static_cast<uint32_t>(w.address), row.firstAddress);
    // No timer but the box's own lock timer started.
    for (const auto& [timer, interval] : window.intervals) {
      const bool own = row.lockTimer && timer == *row.lockTimer;
      EXPECT_TRUE(own || interval == 0) << static_cast<int>(row.box) << " started timer " << static_cast<int>(timer);
    }
    // The box itself keeps what the click left (checked), and no other box was set.
    EXPECT_EQ(window.StateOf(row.box), 1);
    for (const auto& [box, state] : window.checked) EXPECT_EQ(box, row.box) << "set another box";
  }
}

TEST_F(Boxes, AKeyTurnsItsOwnBoxOverWithoutADialog) {
  for (const Row& row : kRows) {
    Fresh();
    EXPECT_TRUE(features->OnBoxKey(row.box, window)) << static_cast<int>(row.box);
    EXPECT_EQ(window.StateOf(row.box), 1);
    if (row.lockTimer) features->OnLockTimer(*row.lockTimer);
    ASSERT_FALSE(Addresses().empty()) << static_cast<int>(row.box);
    EXPECT_EQ(Addresses().front(), row.firstAddress);
    if (row.lockTimer) {
      EXPECT_EQ(game.writes.back().value, kHotkeyFirstValue);
    }
    EXPECT_FALSE(features->OnBoxKey(row.box, window));
    EXPECT_EQ(window.StateOf(row.box), 0);
    EXPECT_EQ(input.asked, 0) << "a key asks nothing";
  }
}

TEST_F(Boxes, ALockTimerTicksItsOwnLockAndOtherTimersWriteNothing) {
  EXPECT_TRUE(features->OnBoxKey(CheckBox::Money, window));
  EXPECT_TRUE(features->OnBoxKey(CheckBox::Power, window));
  features->OnLockTimer(Timer::Money);
  ASSERT_EQ(game.writes.size(), 1u);
  EXPECT_EQ(game.writes[0].address, kRecord + 0x24C);
  features->OnLockTimer(Timer::Power);
  ASSERT_EQ(game.writes.size(), 2u);
  EXPECT_EQ(game.writes[1].address, kRecord + 0x52D0);
  for (Timer other : {Timer::Watch, Timer::Compare, Timer::About}) features->OnLockTimer(other);
  EXPECT_EQ(game.writes.size(), 2u);
}

}  // namespace
}  // namespace ravkit::features
