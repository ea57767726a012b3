// The short sounds of the global keys, made in memory as a WAVE file: no sound files to ship.
// Portable.
#pragma once

#include <cstdint>
#include <vector>

namespace ravkit::ui {

inline constexpr uint32_t kToneSampleRate = 8000;  // 8-bit unsigned mono PCM
inline constexpr uint32_t kToneNoteMs = 70;

// Two notes of kToneNoteMs each, `firstHz` then `secondHz`, each faded in and out so that it does
// not click; a complete RIFF/WAVE image.
std::vector<uint8_t> TwoNoteWave(uint32_t firstHz, uint32_t secondHz);

// A rising pair for a switch turned on, a falling one for off.
const std::vector<uint8_t>& SwitchTone(bool on);

}  // namespace ravkit::ui
