// The code patches against a fake game memory: the bytes after on and off passes, in list order.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "features/PatchApply.h"
#include "features/PatchTable.h"

namespace ravkit::features {
namespace {

// A byte-addressed game that records each write; writes fail while no process is attached.
class FakeGame final : public GameAccess {
 public:
  std::map<uint32_t, uint8_t> bytes;
  uint32_t handle = 0x44;
  std::vector<uint32_t> writes;   // addresses, in order
  std::vector<uint32_t> handles;  // handle passed with each write

  int32_t ParseHexAddress(std::string_view text) override {
    return static_cast<int32_t>(std::stoul(std::string(text), nullptr, 16));
  }
  uint32_t ProcessHandle() override { return handle; }
  bool WriteInt32(uint32_t h, int32_t address, int32_t value) override {
    writes.push_back(static_cast<uint32_t>(address));
    handles.push_back(h);
    if (h == 0) return false;
    for (int i = 0; i < 4; ++i) bytes[static_cast<uint32_t>(address) + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return true;
  }
  int32_t ReadInt32(uint32_t, int32_t) override { return -1; }

  std::vector<uint8_t> Read(uint32_t address, std::size_t n) const {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) {
      const auto it = bytes.find(address + static_cast<uint32_t>(i));
      out.push_back(it == bytes.end() ? 0xCC : it->second);
    }
    return out;
  }
};

class FixedBoxes final : public WindowControls {
 public:
  int state = 0;
  void SetLabelText(Label, std::string_view) override {}
  void SetLabelColor(Label, uint32_t) override {}
  bool IsChecked(CheckBox) const override { return state == 1; }
  void SetChecked(CheckBox, bool on) override { state = on ? 1 : 0; }
  void SetTimerInterval(Timer, int32_t) override {}
  int32_t TimerInterval(Timer) const override { return 0; }
  void SetTitle(std::string_view) override {}
};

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
    FakeGame game;
    ApplyPatch(*c.toggle, c.on, game);
    EXPECT_EQ(game.Read(c.first, c.expected.size()), c.expected) << std::hex << c.first << " on=" << c.on;
    // Nothing outside the range.
    EXPECT_EQ(game.Read(c.first - 1, 1), Bytes{0xCC});
    EXPECT_EQ(game.Read(c.first + static_cast<uint32_t>(c.expected.size()), 1), Bytes{0xCC});
    EXPECT_EQ(game.writes.size(), c.toggle->sites.size());
  }
}

TEST(Patches, SitesAreWrittenInListOrderAndOrderDecidesTheOverlap) {
  FakeGame game;
  ApplyPatch(PowerLoadZeroPatch, true, game);
  EXPECT_EQ(game.writes, (std::vector<uint32_t>{0x4E3A3E, 0x4E3A42, 0x4E3A46, 0x4E3A48, 0x4E3A4C}));
  EXPECT_EQ(game.Read(0x4E3A48, 2), (Bytes{0x90, 0x90}));

  // Site 3 after site 4 would leave 00 00 (on) or 3B 05 (off) at 0x4E3A48: the table must not.
  for (bool on : {true, false}) {
    FakeGame swapped;
    const auto& s = PowerLoadZeroPatch.sites;
    for (std::size_t i : {0u, 1u, 3u, 2u, 4u}) {
      (void)swapped.WriteInt32(1, swapped.ParseHexAddress(s[i].addressText), static_cast<int32_t>(on ? s[i].onValue : s[i].offValue));
    }
    EXPECT_EQ(swapped.Read(0x4E3A48, 2), on ? (Bytes{0x00, 0x00}) : (Bytes{0x3B, 0x05}));
  }
}

TEST(Patches, OffPassFirstWritesEveryOffValue) {
  FakeGame game;
  ApplyPatch(PowerLoadZeroPatch, false, game);
  ApplyPatch(PowerLoadZeroPatch, true, game);
  ApplyPatch(PowerLoadZeroPatch, false, game);
  EXPECT_EQ(game.Read(0x4E3A3E, 18),
            (Bytes{0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01, 0x66, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11}));
  EXPECT_EQ(game.writes.size(), 15u);
}

TEST(Patches, ClickChoosesByCheckedStateAndWritesEvenWithoutGame) {
  FixedBoxes boxes;
  FakeGame game;
  boxes.state = 1;
  OnPatchClick(FastBuildPatch, boxes, game);
  EXPECT_EQ(game.Read(0x4B8E87, 4), (Bytes{0xC7, 0x46, 0x24, 0x36}));
  boxes.state = 0;
  OnPatchClick(FastBuildPatch, boxes, game);
  EXPECT_EQ(game.Read(0x4B8E87, 4), (Bytes{0x89, 0x56, 0x24, 0xA1}));

  // No game: every site is still tried, each through the session's handle of the moment.
  FakeGame absent;
  absent.handle = 0;
  boxes.state = 1;
  OnPatchClick(PowerLoadZeroPatch, boxes, absent);
  EXPECT_EQ(absent.writes.size(), 5u);
  EXPECT_EQ(absent.handles, std::vector<uint32_t>(5, 0u));
  EXPECT_TRUE(absent.bytes.empty());
}

TEST(Patches, HotkeyTurnsTheBoxOverAndWritesWhatAClickWould) {
  FixedBoxes boxes;
  FakeGame game;
  EXPECT_TRUE(OnPatchHotkey(FastBuildPatch, boxes, game));
  EXPECT_EQ(boxes.state, 1);
  EXPECT_EQ(game.Read(0x4B8E87, 11), (Bytes{0xC7, 0x46, 0x24, 0x36, 0x00, 0x00, 0x00, 0x90, 0x8B, 0x54, 0x24}));
  EXPECT_FALSE(OnPatchHotkey(FastBuildPatch, boxes, game));
  EXPECT_EQ(boxes.state, 0);
  EXPECT_EQ(game.Read(0x4B8E87, 11), (Bytes{0x89, 0x56, 0x24, 0xA1, 0x4C, 0x89, 0xA2, 0x00, 0x8B, 0x54, 0x24}));
}

TEST(Patches, TheTwoPatchesDoNotOverlap) {
  FakeGame a;
  ApplyPatch(PowerLoadZeroPatch, true, a);
  ApplyPatch(FastBuildPatch, true, a);
  FakeGame b;
  ApplyPatch(FastBuildPatch, true, b);
  ApplyPatch(PowerLoadZeroPatch, true, b);
  EXPECT_EQ(a.bytes, b.bytes);
}

}  // namespace
}  // namespace ravkit::features
