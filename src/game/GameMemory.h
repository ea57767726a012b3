// The three primitives that every feature reaches the game through, by the binding table.
// Failures show only in the results: no message, no stop.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "game/CodePlace.h"

namespace ravkit::game {

// Hexadecimal text (with or without "0x") to a number, through shlwapi's StrToIntExA: the digits up
// to the first other character; 0 when there are none or the function cannot be found.
int32_t ParseHexAddress(std::string_view text);

// Four bytes, least significant first. True when WriteProcessMemory reported success.
bool WriteGameInt32(uint32_t processHandle, int32_t address, int32_t value);

// Four bytes; -1 unless ReadProcessMemory returned exactly 1.
int32_t ReadGameInt32(uint32_t processHandle, int32_t address);

// `out.size()` bytes from `address`; false unless ReadProcessMemory read every one.
bool ReadGameBytes(uint32_t processHandle, int32_t address, std::span<uint8_t> out);

// `bytes` into the game's code with one WriteProcessMemory, then FlushInstructionCache over them,
// so that the game's threads run the new instructions whole. True when the write landed.
bool WriteGameCode(uint32_t processHandle, int32_t address, std::span<const uint8_t> bytes);

// Whether `size` bytes from `address` are code of the game's own image in that process
// (CodePlace.h), asked with VirtualQueryEx; the image is the first module the process lists.
CodePlace PlaceOfGameCode(uint32_t processHandle, int32_t address, uint32_t size);

}  // namespace ravkit::game
