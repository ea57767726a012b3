// The code patches against the fake game's memory: the bytes after on and off passes, in list order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "features/PatchApply.h"
#include "features/PatchTable.h"
#include "Fakes.h"

namespace ravkit::features {
namespace {

using fakes::FakeGame;
using fakes::FakeWindow;

constexpr uint32_t kGame = 0x44;

// An attached game whose two code pages hold int3 bytes, so every byte a pass writes shows.
FakeGame CodeGame() {
  FakeGame game;
  game.handle = kGame;
  game.Map(kGame, 0x4E3A00, 0x100);
  game.Map(kGame, 0x4B8E00, 0x100);
  return game;
}

std::vector<uint32_t> Addresses(const std::vector<fakes::Write>& writes) {
  std::vector<uint32_t> out;
  for (const fakes::Write& w : writes) out.push_back(static_cast<uint32_t>(w.address));
  return out;
}

using Bytes = std::vector<uint8_t>;

TEST(Patches, BytesAfterCompletePasses) {
  struct Case { const PatchToggle* toggle; uint32_t first; bool on; Bytes expected; };
  const Case cases[] = {
      {&PowerLoadZeroPatch, 0x4E3A3E, true,
       {0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11}},
      {&PowerLoadZeroPatch, 0x4E3A3E, false,
       {0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01, 0x66, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11}},
      {&FastBuildPatch, 0x4B8E87, true, {0xC7, 0x46, 0x24, 0x36, 0x00, 0x00, 0x00, 0x90, 0x8B, 0x54, 0x24}},
      {&FastBuildPatch, 0x4B8E87, false, {0x89, 0x56, 0x24, 0xA1, 0x4C, 0x89, 0xA2, 0x00, 0x8B, 0x54, 0x24}},
  };
  for (const Case& c : cases) {
    FakeGame game = CodeGame();
    ApplyPatch(*c.toggle, c.on, game);
    EXPECT_EQ(game.Bytes(kGame, c.first, c.expected.size()), c.expected) << std::hex << c.first << " on=" << c.on;
    // Nothing outside the range.
    EXPECT_EQ(game.Bytes(kGame, c.first - 1, 1), Bytes{0xCC});
    EXPECT_EQ(game.Bytes(kGame, c.first + static_cast<uint32_t>(c.expected.size()), 1), Bytes{0xCC});
    EXPECT_EQ(game.writes.size(), c.toggle->sites.size());
  }
}

TEST(Patches, SitesAreWrittenInListOrderAndOrderDecidesTheOverlap) {
  FakeGame game = CodeGame();
  ApplyPatch(PowerLoadZeroPatch, true, game);
  EXPECT_EQ(Addresses(game.writes), (std::vector<uint32_t>{0x4E3A3E, 0x4E3A42, 0x4E3A46, 0x4E3A48, 0x4E3A4C}));
  EXPECT_EQ(game.Bytes(kGame, 0x4E3A48, 2), (Bytes{0x90, 0x90}));

  // The same sites with the overlapping pair swapped, applied the same way, leave 00 00 (on) or
  // 3B 05 (off) at 0x4E3A48: the pass follows the list, so the table's order is what decides.
  const auto& s = kPowerLoadZeroSites;
  const std::array<PatchSite, 5> swappedSites{{s[0], s[1], s[3], s[2], s[4]}};
  const PatchToggle swapped{PowerLoadZeroPatch.checkBox, swappedSites};
  for (bool on : {true, false}) {
    FakeGame other = CodeGame();
    ApplyPatch(swapped, on, other);
    EXPECT_EQ(Addresses(other.writes), (std::vector<uint32_t>{0x4E3A3E, 0x4E3A42, 0x4E3A48, 0x4E3A46, 0x4E3A4C}));
    EXPECT_EQ(other.Bytes(kGame, 0x4E3A48, 2), on ? (Bytes{0x00, 0x00}) : (Bytes{0x3B, 0x05}));
  }
}

TEST(Patches, OffPassFirstWritesEveryOffValue) {
  FakeGame game = CodeGame();
  ApplyPatch(PowerLoadZeroPatch, false, game);
  ApplyPatch(PowerLoadZeroPatch, true, game);
  ApplyPatch(PowerLoadZeroPatch, false, game);
  EXPECT_EQ(game.Bytes(kGame, 0x4E3A3E, 18),
            (Bytes{0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01, 0x66, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11}));
  EXPECT_EQ(game.writes.size(), 15u);
}

TEST(Patches, ClickChoosesByCheckedStateAndWritesEvenWithoutGame) {
  FakeWindow window;
  FakeGame game = CodeGame();
  window.checked[CheckBox::FastBuild] = 1;
  OnPatchClick(FastBuildPatch, window, game);
  EXPECT_EQ(game.Bytes(kGame, 0x4B8E87, 4), (Bytes{0xC7, 0x46, 0x24, 0x36}));
  window.checked[CheckBox::FastBuild] = 0;
  OnPatchClick(FastBuildPatch, window, game);
  EXPECT_EQ(game.Bytes(kGame, 0x4B8E87, 4), (Bytes{0x89, 0x56, 0x24, 0xA1}));

  // No game: every site is still tried, each through the session's handle of the moment.
  FakeGame absent;
  window.checked[CheckBox::PowerLoad] = 1;
  OnPatchClick(PowerLoadZeroPatch, window, absent);
  ASSERT_EQ(absent.tried.size(), 5u);
  for (const fakes::Write& w : absent.tried) EXPECT_EQ(w.handle, 0u);
  EXPECT_TRUE(absent.writes.empty());
}

TEST(Patches, HotkeyTurnsTheBoxOverAndWritesWhatAClickWould) {
  FakeWindow window;
  FakeGame game = CodeGame();
  EXPECT_TRUE(OnPatchHotkey(FastBuildPatch, window, game));
  EXPECT_EQ(window.StateOf(CheckBox::FastBuild), 1);
  EXPECT_EQ(game.Bytes(kGame, 0x4B8E87, 11), (Bytes{0xC7, 0x46, 0x24, 0x36, 0x00, 0x00, 0x00, 0x90, 0x8B, 0x54, 0x24}));
  EXPECT_FALSE(OnPatchHotkey(FastBuildPatch, window, game));
  EXPECT_EQ(window.StateOf(CheckBox::FastBuild), 0);
  EXPECT_EQ(game.Bytes(kGame, 0x4B8E87, 11), (Bytes{0x89, 0x56, 0x24, 0xA1, 0x4C, 0x89, 0xA2, 0x00, 0x8B, 0x54, 0x24}));
  EXPECT_EQ(window.StateOf(CheckBox::PowerLoad), 0) << "only its own box";
}

TEST(Patches, TheTwoPatchesDoNotOverlap) {
  FakeGame a = CodeGame();
  ApplyPatch(PowerLoadZeroPatch, true, a);
  ApplyPatch(FastBuildPatch, true, a);
  FakeGame b = CodeGame();
  ApplyPatch(FastBuildPatch, true, b);
  ApplyPatch(PowerLoadZeroPatch, true, b);
  EXPECT_EQ(a.memory, b.memory);
}

}  // namespace
}  // namespace ravkit::features
