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

// One note of `ms`, faded in and out; a complete RIFF/WAVE image.
std::vector<uint8_t> OneNoteWave(uint32_t hz, uint32_t ms);

// A rising pair for a switch turned on, a falling one for off.
const std::vector<uint8_t>& SwitchTone(bool on);

// The sound of a global key: the switch's pair while a game is attached; with none (nothing could
// be written), one low, longer note instead, whichever way the box turned.
inline constexpr uint32_t kNoGameHz = 220;
inline constexpr uint32_t kNoGameMs = 200;
const std::vector<uint8_t>& KeyTone(bool on, bool gameAttached);

}  // namespace ravkit::ui
