/*
 * Decides whether a byte range is the game's own code by walking the memory regions that cover it,
 * from the first address to the end. The first region that fails the test settles the answer.
 */
#include "game/CodePlace.h"

namespace ravkit::game {

namespace {

constexpr uint32_t kExecutable = 0x10 | 0x20 | 0x40 | 0x80;  // PAGE_EXECUTE, _READ, _READWRITE, _WRITECOPY
constexpr uint32_t kGuard = 0x100;                            // PAGE_GUARD

bool IsImageCode(const MemoryRegion& region, uint32_t imageBase) {
  return region.state == kMemCommit && region.type == kMemImage && region.allocationBase == imageBase &&
         (region.protect & kExecutable) != 0 && (region.protect & kGuard) == 0;
}

}  // namespace

CodePlace PlaceOfCode(MemoryRegions& memory, uint32_t address, uint32_t size) {
  const std::optional<uint32_t> imageBase = memory.ImageBase();
  if (!imageBase) return CodePlace::Unknown;
  // Kept in 64 bits because the sum can pass 32: 0xFFFFF000 + 0x2000 is 0x100001000, which would
  // wrap to 0x1000 and end the walk before it began. With size 0 no region is asked for.
  const uint64_t end = static_cast<uint64_t>(address) + size;
  uint64_t at = address;
  while (at < end) {
    const std::optional<MemoryRegion> region = memory.RegionAt(static_cast<uint32_t>(at));
    if (!region) return CodePlace::Unknown;
    const uint64_t regionEnd = static_cast<uint64_t>(region->base) + region->size;
    // A region that does not hold the address asked for (or holds nothing) answers nothing sound.
    if (region->base > at || regionEnd <= at) return CodePlace::Elsewhere;
    if (!IsImageCode(*region, *imageBase)) return CodePlace::Elsewhere;
    at = regionEnd;
  }
  return CodePlace::GameCode;
}

}  // namespace ravkit::game
