// Where a code patch may land: only in committed, executable pages of the game's own image.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/CodePlace.h"

namespace ravkit::game {
namespace {

constexpr uint32_t kImage = 0x400000;
// The values here and below are those Windows uses for a region's state, type and page protection.
constexpr uint32_t kReserve = 0x2000, kFree = 0x10000;
constexpr uint32_t kPrivate = 0x20000, kMapped = 0x40000;
constexpr uint32_t kRead = 0x02, kReadWrite = 0x04, kExecRead = 0x20, kExecReadWrite = 0x40, kExecWriteCopy = 0x80;
// A modifier ORed onto a protection: kExecRead | kGuard is 0x120, which still holds the executable
// bit yet must not count as code.
constexpr uint32_t kGuard = 0x100;

// A process whose memory is the given regions; an address no region holds cannot be asked.
class Regions final : public MemoryRegions {
 public:
  std::optional<uint32_t> imageBase = kImage;
  std::vector<MemoryRegion> regions;

  std::optional<uint32_t> ImageBase() override { return imageBase; }
  std::optional<MemoryRegion> RegionAt(uint32_t address) override {
    // The test compares the offset into the region, not base + size, because a region that ends at
    // the top of the address space would have an end that wraps to 0.
    for (const MemoryRegion& r : regions)
      if (address >= r.base && address - r.base < r.size) return r;
    return std::nullopt;
  }
};

// The defaults describe a committed part of the game's own image, so a case spells out only what
// makes it differ. The parameter order is not the field order of MemoryRegion, which the return
// line restores.
MemoryRegion Region(uint32_t base, uint32_t size, uint32_t protect, uint32_t type = kMemImage,
                    uint32_t allocationBase = kImage, uint32_t state = kMemCommit) {
  return {base, size, allocationBase, state, type, protect};
}

TEST(CodePlace, OnlyCommittedExecutablePagesOfTheGamesOwnImage) {
  struct Case {
    const char* name;
    std::vector<MemoryRegion> regions;
    uint32_t address, size;
    CodePlace expected;
  };
  // The 18 bytes at 0x4E3A3E end just before 0x4E3A50. In the split cases the first region ends at
  // 0x4E3A40, so it holds 2 bytes and the second must answer for the other 16. The image that ends
  // inside the range also stops at 0x4E3A40 (0x401000 + 0xE2A40), but there no region answers for
  // the rest, which gives Unknown rather than Elsewhere.
  const Case cases[] = {
      {"the game's code", {Region(0x401000, 0x100000, kExecRead)}, 0x4E3A3E, 18, CodePlace::GameCode},
      {"code written once (write-copy)", {Region(0x401000, 0x100000, kExecWriteCopy)}, 0x4E3A3E, 18, CodePlace::GameCode},
      {"code made writable", {Region(0x401000, 0x100000, kExecReadWrite)}, 0x4E3A3E, 18, CodePlace::GameCode},
      {"across two code regions", {Region(0x4E3000, 0xA40, kExecRead), Region(0x4E3A40, 0x5C0, kExecReadWrite)},
       0x4E3A3E, 18, CodePlace::GameCode},
      {"data of the image", {Region(0x401000, 0x100000, kReadWrite)}, 0x4E3A3E, 18, CodePlace::Elsewhere},
      {"read-only data", {Region(0x401000, 0x100000, kRead)}, 0x4E3A3E, 18, CodePlace::Elsewhere},
      {"a guard page", {Region(0x401000, 0x100000, kExecRead | kGuard)}, 0x4E3A3E, 18, CodePlace::Elsewhere},
      {"code, then data in the same range", {Region(0x4E3000, 0xA40, kExecRead), Region(0x4E3A40, 0x5C0, kReadWrite)},
       0x4E3A3E, 18, CodePlace::Elsewhere},
      {"private executable memory (code placed there, not the game's)",
       {Region(0x4E0000, 0x10000, kExecReadWrite, kPrivate, 0x4E0000)}, 0x4E3A3E, 18, CodePlace::Elsewhere},
      {"a mapped file", {Region(0x4E0000, 0x10000, kExecRead, kMapped, 0x4E0000)}, 0x4E3A3E, 18, CodePlace::Elsewhere},
      {"another image (a library loaded there)", {Region(0x4E0000, 0x10000, kExecRead, kMemImage, 0x4D0000)},
       0x4E3A3E, 18, CodePlace::Elsewhere},
      {"a smaller image: free beyond its end", {Region(0x4E0000, 0x10000, 0x01, 0, 0, kFree)}, 0x4E3A3E, 18,
       CodePlace::Elsewhere},
      {"reserved, not committed", {Region(0x4E0000, 0x10000, 0, kMemImage, kImage, kReserve)}, 0x4E3A3E, 18,
       CodePlace::Elsewhere},
      {"the image ends inside the range", {Region(0x401000, 0xE2A40, kExecRead)}, 0x4E3A3E, 18, CodePlace::Unknown},
      {"nothing can be asked", {}, 0x4E3A3E, 18, CodePlace::Unknown},
  };
  for (const Case& c : cases) {
    Regions memory;
    memory.regions = c.regions;
    EXPECT_EQ(PlaceOfCode(memory, c.address, c.size), c.expected) << c.name;
  }
}

TEST(CodePlace, AProcessWhoseImageCannotBeNamedIsNotAsked) {
  Regions memory;
  memory.regions = {Region(0x401000, 0x100000, kExecRead)};
  // The region alone would pass as game code; without an image base there is nothing to compare
  // its allocation base with.
  memory.imageBase = std::nullopt;
  EXPECT_EQ(PlaceOfCode(memory, 0x4E3A3E, 18), CodePlace::Unknown);
}

// A region that says it does not hold the address asked for is no answer to build on.
TEST(CodePlace, ARegionThatMissesTheAddressIsNoGameCode) {
  struct Liar final : MemoryRegions {
    std::optional<uint32_t> ImageBase() override { return kImage; }
    // The region ends at 0x402000, far below 0x4E3A3E. Its state, type, protection and allocation
    // base are all those of game code, so only a check of its bounds can turn it down.
    std::optional<MemoryRegion> RegionAt(uint32_t) override { return Region(0x401000, 0x1000, kExecRead); }
  } memory;
  EXPECT_EQ(PlaceOfCode(memory, 0x4E3A3E, 18), CodePlace::Elsewhere);
  // A range at the very top of the address space is walked to its end without wrapping round.
  struct Top final : MemoryRegions {
    std::optional<uint32_t> ImageBase() override { return kImage; }
    std::optional<MemoryRegion> RegionAt(uint32_t) override { return Region(0xFFFFF000, 0x1000, kExecRead); }
  } top;
  // 0xFFFFFFF0 + 16 is 0x100000000, which is 0 in 32 bits, and the region's own end wraps the same
  // way.
  EXPECT_EQ(PlaceOfCode(top, 0xFFFFFFF0, 16), CodePlace::GameCode);
}

}  // namespace
}  // namespace ravkit::game
