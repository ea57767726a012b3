/*
 * Builds short sounds as complete WAVE images in memory. PutNote appends sine samples to a buffer,
 * and WaveOf then puts the 44-byte header in front of them, its number fields written low byte
 * first. SwitchTone and KeyTone build their waves on first use and return references to those same
 * static vectors on later calls.
 */
#include "ui/ToneWave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ravkit::ui {

namespace {

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

constexpr uint32_t kFadeSamples = kToneSampleRate / 200;  // 5 ms at each end of a note
constexpr double kAmplitude = 90.0;                       // of 127: loud enough, never clipping

void PutNote(std::vector<uint8_t>& out, uint32_t hz, uint32_t ms) {
  // 70 ms gives 8000 * 70 / 1000 = 560 samples. The product is 32-bit, so ms must stay at or below
  // 536870.
  const uint32_t samples = kToneSampleRate * ms / 1000;
  for (uint32_t i = 0; i < samples; ++i) {
    // The distance to the nearer end lets one ramp serve both: of 560 samples, i = 20 and i = 539
    // both give 20, a fade of 0.5. With no samples the loop body never runs, so samples - 1 cannot
    // wrap.
    const uint32_t edge = std::min(i, samples - 1 - i);
    const double fade = edge < kFadeSamples ? static_cast<double>(edge) / kFadeSamples : 1.0;
    const double phase = 2.0 * std::numbers::pi * hz * i / kToneSampleRate;
    out.push_back(static_cast<uint8_t>(std::lround(128.0 + kAmplitude * fade * std::sin(phase))));
  }
}

std::vector<uint8_t> WaveOf(const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out;
  const auto dataSize = static_cast<uint32_t>(samples.size());
  PutTag(out, "RIFF");
  // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data header,
  // then the samples.
  PutU32(out, 36 + dataSize);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);               // PCM format block
  PutU16(out, 1);                // WAVE_FORMAT_PCM
  PutU16(out, 1);                // mono
  PutU32(out, kToneSampleRate);  // samples per second
  PutU32(out, kToneSampleRate);  // bytes per second
  PutU16(out, 1);                // block align
  PutU16(out, 8);                // bits per sample
  PutTag(out, "data");
  PutU32(out, dataSize);
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

}  // namespace

std::vector<uint8_t> TwoNoteWave(uint32_t firstHz, uint32_t secondHz) {
  std::vector<uint8_t> samples;
  PutNote(samples, firstHz, kToneNoteMs);
  PutNote(samples, secondHz, kToneNoteMs);
  return WaveOf(samples);
}

std::vector<uint8_t> OneNoteWave(uint32_t hz, uint32_t ms) {
  std::vector<uint8_t> samples;
  PutNote(samples, hz, ms);
  return WaveOf(samples);
}

const std::vector<uint8_t>& SwitchTone(bool on) {
  static const std::vector<uint8_t> rising = TwoNoteWave(660, 990);
  static const std::vector<uint8_t> falling = TwoNoteWave(990, 660);
  return on ? rising : falling;
}

const std::vector<uint8_t>& KeyTone(bool on, bool gameAttached) {
  static const std::vector<uint8_t> noGame = OneNoteWave(kNoGameHz, kNoGameMs);
  return gameAttached ? SwitchTone(on) : noGame;
}

}  // namespace ravkit::ui
