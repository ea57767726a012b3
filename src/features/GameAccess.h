// How the features reach the game: the address conversion, the session's current process handle
// (read afresh for every access) and the reads and writes. Portable interface.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "game/CodePlace.h"

namespace ravkit::features {

class GameAccess {
 public:
  virtual ~GameAccess() = default;
  virtual int32_t ParseHexAddress(std::string_view text) = 0;
  virtual uint32_t ProcessHandle() = 0;
  virtual bool WriteInt32(uint32_t processHandle, int32_t address, int32_t value) = 0;
  // -1 on failure.
  virtual int32_t ReadInt32(uint32_t processHandle, int32_t address) = 0;
  // Fills `out` from `address`; false unless every byte was read.
  virtual bool ReadBytes(uint32_t processHandle, int32_t address, std::span<uint8_t> out) = 0;
  // Writes `bytes` into the game's code with one write, then flushes the game's instruction cache
  // for them. True when the write landed.
  virtual bool WriteCode(uint32_t processHandle, int32_t address, std::span<const uint8_t> bytes) = 0;
  // Whether `size` bytes from `address` are code of the game's own image (game/CodePlace.h).
  virtual game::CodePlace PlaceOfCode(uint32_t processHandle, int32_t address, uint32_t size) = 0;
};

}  // namespace ravkit::features
