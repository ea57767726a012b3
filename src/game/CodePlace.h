// Where a write into the game's code may land: only inside committed, executable memory of the
// image the game's process was started from. Portable: the process's memory comes in as the
// regions the system reports for it.
#pragma once

#include <cstdint>
#include <optional>

namespace ravkit::game {

// One run of pages with the same attributes, as VirtualQueryEx reports it.
struct MemoryRegion {
  uint32_t base = 0;
  uint32_t size = 0;
  uint32_t allocationBase = 0;  // for an image: the module's base
  uint32_t state = 0;           // MEM_COMMIT, MEM_RESERVE, MEM_FREE
  uint32_t type = 0;            // MEM_IMAGE, MEM_MAPPED, MEM_PRIVATE
  uint32_t protect = 0;         // PAGE_* of the pages now
};

inline constexpr uint32_t kMemCommit = 0x1000;
inline constexpr uint32_t kMemImage = 0x1000000;

enum class CodePlace {
  Unknown,    // the process could not be asked (none attached, or it has ended)
  GameCode,   // every byte lies in committed, executable pages of the game's own image
  Elsewhere,  // the process answered, and some byte does not
};

// The memory of one process as the rule reads it.
class MemoryRegions {
 public:
  virtual ~MemoryRegions() = default;
  // The base of the image the process was started from (its exe); nothing when it cannot be read.
  virtual std::optional<uint32_t> ImageBase() = 0;
  // The region holding `address`; nothing when the process cannot be asked.
  virtual std::optional<MemoryRegion> RegionAt(uint32_t address) = 0;
};

// Is [address, address + size) game code in that process? A range may span several regions; each
// must be committed, executable (any PAGE_EXECUTE* without PAGE_GUARD), and part of the exe's
// image. Another program that happens to be named "Game.exe", or a build of the game whose image
// ends before the address, holds no game code there.
CodePlace PlaceOfCode(MemoryRegions& memory, uint32_t address, uint32_t size);

}  // namespace ravkit::game
