// The features' access to the game's process through the memory primitives.
#include "features/SessionGameAccess.h"

#include "game/GameMemory.h"

namespace ravkit::features {

// Addresses travel as signed 32-bit values, so one from 0x80000000 up is negative; ComposePatch
// and OnLockTick cast to unsigned before they add.
int32_t SessionGameAccess::ParseHexAddress(std::string_view text) { return game::ParseHexAddress(text); }

bool SessionGameAccess::WriteInt32(uint32_t handle, int32_t address, int32_t value) {
  return game::WriteGameInt32(handle, address, value);
}

// A failed read and a stored -1 look the same to the caller; HasRecord refuses both.
int32_t SessionGameAccess::ReadInt32(uint32_t handle, int32_t address) { return game::ReadGameInt32(handle, address); }

bool SessionGameAccess::ReadBytes(uint32_t handle, int32_t address, std::span<uint8_t> out) {
  return game::ReadGameBytes(handle, address, out);
}

bool SessionGameAccess::WriteCode(uint32_t handle, int32_t address, std::span<const uint8_t> bytes) {
  return game::WriteGameCode(handle, address, bytes);
}

// An on pass asks this before it reads or writes: Unknown ends it quietly, Elsewhere also gets the
// box unchecked.
game::CodePlace SessionGameAccess::PlaceOfCode(uint32_t handle, int32_t address, uint32_t size) {
  return game::PlaceOfGameCode(handle, address, size);
}

}  // namespace ravkit::features
