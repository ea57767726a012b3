// The code patches against the fake game's memory: the end state of each pass, written whole, the
// game's own bytes kept and given back, and nothing written where this program did not patch.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "features/PatchApply.h"
#include "features/PatchTable.h"
#include "Fakes.h"

namespace ravkit::features {
namespace {

using fakes::FakeGame;
using fakes::FakeWindow;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGame = 0x44;
constexpr uint32_t kRestarted = 0x58;

const Bytes kPowerLoadOn{0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11};
const Bytes kPowerLoadOff{0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01,
                          0x66, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11};
// Code as the off values suggest the game holds it: a store, then a cmp ax,[address], then jnz.
const Bytes kPowerLoadGame{0x89, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01,
                           0x66, 0x3B, 0x05, 0x10, 0x20, 0x30, 0x00, 0x75, 0x11};
const Bytes kFastBuildOn{0xC7, 0x46, 0x24, 0x36, 0x00, 0x00, 0x00, 0x90, 0x8B, 0x54, 0x24};
const Bytes kFastBuildOff{0x89, 0x56, 0x24, 0xA1, 0x4C, 0x89, 0xA2, 0x00, 0x8B, 0x54, 0x24};

struct Range {
  const PatchToggle* toggle;
  uint32_t first;
  const Bytes* on;
  const Bytes* off;
};
const Range kPowerLoad{&PowerLoadZeroPatch, 0x4E3A3E, &kPowerLoadOn, &kPowerLoadOff};
const Range kFastBuild{&FastBuildPatch, 0x4B8E87, &kFastBuildOn, &kFastBuildOff};

// A game process whose two code pages hold int3 bytes, with `code` placed at each range.
void AddCode(FakeGame& game, uint32_t h, const Bytes& powerLoad, const Bytes& fastBuild) {
  game.Map(h, 0x4E3A00, 0x100);
  game.Map(h, 0x4B8E00, 0x100);
  for (std::size_t i = 0; i < powerLoad.size(); ++i) game.memory[h][0x4E3A3E + static_cast<uint32_t>(i)] = powerLoad[i];
  for (std::size_t i = 0; i < fastBuild.size(); ++i) game.memory[h][0x4B8E87 + static_cast<uint32_t>(i)] = fastBuild[i];
}

FakeGame GameWith(const Bytes& powerLoad, const Bytes& fastBuild) {
  FakeGame game;
  game.handle = kGame;
  AddCode(game, kGame, powerLoad, fastBuild);
  return game;
}

Bytes At(const FakeGame& game, const Range& r, uint32_t h = kGame) { return game.Bytes(h, r.first, r.on->size()); }
// The range with one byte more on each side.
Bytes Framed(const FakeGame& game, const Range& r) { return game.Bytes(kGame, r.first - 1, r.on->size() + 2); }
Bytes Frame(const Bytes& body) {
  Bytes out{0xCC};
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0xCC);
  return out;
}

TEST(Patches, EachPassIsTheSitesEndStateWrittenWholeWithOneWrite) {
  // The game's code as the table's off values: the end states the tables give, on and off.
  for (const Range& r : {kPowerLoad, kFastBuild}) {
    FakeGame game = GameWith(kPowerLoadOff, kFastBuildOff);
    PatchKeep keep;
    ApplyPatch(*r.toggle, true, keep, game);
    EXPECT_EQ(Framed(game, r), Frame(*r.on)) << std::hex << r.first;
    ASSERT_EQ(game.codeWrites.size(), 1u) << "one write for the whole range";
    EXPECT_EQ(static_cast<uint32_t>(game.codeWrites[0].address), r.first);
    EXPECT_EQ(game.codeWrites[0].bytes, *r.on);
    EXPECT_TRUE(game.writes.empty()) << "no four-byte site writes into code";
    ApplyPatch(*r.toggle, false, keep, game);
    EXPECT_EQ(Framed(game, r), Frame(*r.off));
    ASSERT_EQ(game.codeWrites.size(), 2u);
    EXPECT_EQ(game.codeWrites[1].bytes, *r.off);
  }
}

TEST(Patches, ListOrderDecidesTheOverlap) {
  FakeGame game = GameWith(kPowerLoadOff, kFastBuildOff);
  EXPECT_EQ(ComposePatch(PowerLoadZeroPatch, true, game).at(0).bytes, kPowerLoadOn);
  EXPECT_EQ(ComposePatch(PowerLoadZeroPatch, false, game).at(0).bytes, kPowerLoadOff);
  // The same sites with the overlapping pair swapped leave 00 00 (on) or 3B 05 (off) at 0x4E3A48.
  const auto& s = kPowerLoadZeroSites;
  const std::array<PatchSite, 5> swappedSites{{s[0], s[1], s[3], s[2], s[4]}};
  const PatchToggle swapped{PowerLoadZeroPatch.checkBox, swappedSites};
  for (bool on : {true, false}) {
    const std::vector<PatchRun> runs = ComposePatch(swapped, on, game);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(Bytes(runs[0].bytes.begin() + 10, runs[0].bytes.begin() + 12), on ? (Bytes{0x00, 0x00}) : (Bytes{0x3B, 0x05}));
  }
  // Sites that do not touch make a run each, in address order.
  const std::array<PatchSite, 2> apart{{{"100010", 0x04030201, 0}, {"100000", 0x08070605, 0}}};
  const std::vector<PatchRun> runs = ComposePatch(PatchToggle{CheckBox::PowerLoad, apart}, true, game);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].address, 0x100000);
  EXPECT_EQ(runs[0].bytes, (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(runs[1].address, 0x100010);
}

TEST(Patches, OffGivesBackTheGamesOwnBytes) {
  FakeGame game = GameWith(kPowerLoadGame, kFastBuildOff);
  PatchKeep keep;
  for (int round = 0; round < 2; ++round) {
    ApplyPatch(PowerLoadZeroPatch, true, keep, game);
    EXPECT_EQ(At(game, kPowerLoad), kPowerLoadOn);
    ApplyPatch(PowerLoadZeroPatch, false, keep, game);
    EXPECT_EQ(Framed(game, kPowerLoad), Frame(kPowerLoadGame)) << "exactly what was there, round " << round;
  }
}

TEST(Patches, OffWritesNothingWhereThisProgramDidNotPatch) {
  struct Case {
    const char* what;
    bool onFirst;            // an on pass before the off pass
    bool changedMeanwhile;   // the game changes a byte of the patched range before the off pass
  };
  for (const Case c : {Case{"never patched", false, false}, Case{"changed since", true, true}}) {
    FakeGame game = GameWith(kPowerLoadGame, kFastBuildOff);
    PatchKeep keep;
    if (c.onFirst) ApplyPatch(PowerLoadZeroPatch, true, keep, game);
    if (c.changedMeanwhile) game.memory[kGame][0x4E3A45] = 0x77;
    const Bytes before = At(game, kPowerLoad);
    const std::size_t writes = game.codeWrites.size();
    ApplyPatch(PowerLoadZeroPatch, false, keep, game);
    EXPECT_EQ(game.codeWrites.size(), writes) << c.what;
    EXPECT_EQ(At(game, kPowerLoad), before) << c.what;
  }
  // A second off pass after a good one writes nothing either.
  FakeGame game = GameWith(kPowerLoadGame, kFastBuildOff);
  PatchKeep keep;
  ApplyPatch(PowerLoadZeroPatch, true, keep, game);
  ApplyPatch(PowerLoadZeroPatch, false, keep, game);
  ApplyPatch(PowerLoadZeroPatch, false, keep, game);
  EXPECT_EQ(game.codeWrites.size(), 2u);
}

TEST(Patches, ARangeLeftPatchedKeepsTheTablesOffValues) {
  // An earlier run ended with the patch on: the game's own bytes are gone, the table's stand in.
  FakeGame game = GameWith(kPowerLoadOn, kFastBuildOn);
  for (const Range& r : {kPowerLoad, kFastBuild}) {
    PatchKeep keep;
    ApplyPatch(*r.toggle, true, keep, game);
    EXPECT_EQ(At(game, r), *r.on);
    ApplyPatch(*r.toggle, false, keep, game);
    EXPECT_EQ(At(game, r), *r.off);
  }
}

TEST(Patches, ARestartedGameStartsWithNothingKept) {
  FakeGame game = GameWith(kPowerLoadOff, kFastBuildOff);
  PatchKeep keep;
  ApplyPatch(PowerLoadZeroPatch, true, keep, game);
  // The game restarts with its own code; the session now holds the new process's handle.
  AddCode(game, kRestarted, kPowerLoadGame, kFastBuildOff);
  game.handle = kRestarted;
  const std::size_t writes = game.codeWrites.size();
  ApplyPatch(PowerLoadZeroPatch, false, keep, game);  // the first uncheck after the restart
  EXPECT_EQ(game.codeWrites.size(), writes) << "nothing written into the new game";
  EXPECT_EQ(At(game, kPowerLoad, kRestarted), kPowerLoadGame);
  ApplyPatch(PowerLoadZeroPatch, true, keep, game);  // the check that follows
  EXPECT_EQ(At(game, kPowerLoad, kRestarted), kPowerLoadOn);
  ApplyPatch(PowerLoadZeroPatch, false, keep, game);
  EXPECT_EQ(At(game, kPowerLoad, kRestarted), kPowerLoadGame) << "the new game's bytes, not the old one's";
  EXPECT_EQ(At(game, kPowerLoad, kGame), kPowerLoadOn) << "the ended game is not touched";
}

TEST(Patches, WithoutAGameNothingIsWrittenAndTheNextGameIsPatched) {
  FakeGame game;  // no game: handle 0, nothing mapped
  PatchKeep keep;
  ApplyPatch(FastBuildPatch, true, keep, game);
  ApplyPatch(FastBuildPatch, false, keep, game);
  EXPECT_TRUE(game.codeWrites.empty());
  AddCode(game, kGame, kPowerLoadOff, kFastBuildOff);
  game.handle = kGame;
  ApplyPatch(FastBuildPatch, true, keep, game);
  EXPECT_EQ(At(game, kFastBuild), kFastBuildOn);
}

TEST(Patches, ClickAndKeyFollowTheBox) {
  FakeWindow window;
  FakeGame game = GameWith(kPowerLoadGame, kFastBuildOff);
  PatchKeep keep;
  window.checked[CheckBox::FastBuild] = 1;
  OnPatchClick(FastBuildPatch, keep, window, game);
  EXPECT_EQ(At(game, kFastBuild), kFastBuildOn);
  window.checked[CheckBox::FastBuild] = 2;  // any state but 1 reads as unchecked
  OnPatchClick(FastBuildPatch, keep, window, game);
  EXPECT_EQ(At(game, kFastBuild), kFastBuildOff);

  PatchKeep powerKeep;
  EXPECT_TRUE(OnPatchHotkey(PowerLoadZeroPatch, powerKeep, window, game));
  EXPECT_EQ(window.StateOf(CheckBox::PowerLoad), 1);
  EXPECT_EQ(At(game, kPowerLoad), kPowerLoadOn);
  EXPECT_FALSE(OnPatchHotkey(PowerLoadZeroPatch, powerKeep, window, game));
  EXPECT_EQ(window.StateOf(CheckBox::PowerLoad), 0);
  EXPECT_EQ(At(game, kPowerLoad), kPowerLoadGame);
}

// Only into the game's own code: a process named "Game.exe" whose range is data, or lies beyond a
// smaller image, gets nothing written, and the box goes back to unchecked, by click and by key.
// A process that cannot be asked (none attached) leaves the box as clicked, as before.
TEST(Patches, NothingIsWrittenWhereTheRangeIsNotTheGamesCode) {
  struct Case {
    const char* name;
    bool mapped;      // the range's pages exist in the process
    bool markedData;  // ... but are no code of the game's image
    int boxAfter;
  };
  const Case cases[] = {
      {"the range is data", true, true, 0},
      {"the image ends before the range", false, false, 0},
  };
  for (const Case& c : cases) {
    for (const bool byKey : {false, true}) {
      FakeWindow window;
      FakeGame game;
      game.handle = kGame;
      game.Map(kGame, 0x100, 4);  // a process is there
      if (c.mapped) AddCode(game, kGame, kPowerLoadGame, kFastBuildOff);
      if (c.markedData)
        for (uint32_t i = 0; i < kFastBuildOn.size(); ++i) game.notCode[kGame].insert(0x4B8E87 + i);
      const auto before = game.memory;
      PatchKeep keep;
      if (byKey) {
        EXPECT_FALSE(OnPatchHotkey(FastBuildPatch, keep, window, game)) << c.name;
      } else {
        window.checked[CheckBox::FastBuild] = 1;
        OnPatchClick(FastBuildPatch, keep, window, game);
      }
      EXPECT_TRUE(game.codeWrites.empty()) << c.name;
      EXPECT_EQ(game.memory, before) << c.name;
      EXPECT_EQ(window.StateOf(CheckBox::FastBuild), c.boxAfter) << c.name << (byKey ? " (key)" : " (click)");
    }
  }
  // No process behind the handle: nothing is written, the box stays as the click left it.
  FakeWindow window;
  FakeGame none;
  PatchKeep keep;
  window.checked[CheckBox::FastBuild] = 1;
  OnPatchClick(FastBuildPatch, keep, window, none);
  EXPECT_TRUE(none.codeWrites.empty());
  EXPECT_EQ(window.StateOf(CheckBox::FastBuild), 1);
}

TEST(Patches, TheTwoPatchesDoNotTouchAndKeepApart) {
  PatchKeeps keepsA, keepsB;
  FakeGame a = GameWith(kPowerLoadGame, kFastBuildOff);
  ApplyPatch(PowerLoadZeroPatch, true, keepsA.For(PowerLoadZeroPatch), a);
  ApplyPatch(FastBuildPatch, true, keepsA.For(FastBuildPatch), a);
  FakeGame b = GameWith(kPowerLoadGame, kFastBuildOff);
  ApplyPatch(FastBuildPatch, true, keepsB.For(FastBuildPatch), b);
  ApplyPatch(PowerLoadZeroPatch, true, keepsB.For(PowerLoadZeroPatch), b);
  EXPECT_EQ(a.memory, b.memory);
  // Each off pass gives back its own range only.
  ApplyPatch(FastBuildPatch, false, keepsA.For(FastBuildPatch), a);
  EXPECT_EQ(At(a, kFastBuild), kFastBuildOff);
  EXPECT_EQ(At(a, kPowerLoad), kPowerLoadOn);
  EXPECT_NE(&keepsA.For(PowerLoadZeroPatch), &keepsA.For(FastBuildPatch));
}

}  // namespace
}  // namespace ravkit::features
