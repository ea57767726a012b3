// The key sounds: a valid PCM WAVE image, and a pitch that rises for on and falls for off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/ToneWave.h"

namespace ravkit::ui {
namespace {

uint32_t U32(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint32_t U16(const std::vector<uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Upward crossings of the middle line in samples [from, to) of the data block.
int Crossings(const std::vector<uint8_t>& wave, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = 44 + from + 1; i < 44 + to; ++i) n += wave[i - 1] < 128 && wave[i] >= 128;
  return n;
}

TEST(ToneWave, IsACompletePcmWave) {
  const std::vector<uint8_t> wave = TwoNoteWave(660, 990);
  const std::size_t samples = 2 * kToneSampleRate * kToneNoteMs / 1000;
  ASSERT_EQ(wave.size(), 44 + samples);
  EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
  EXPECT_EQ(U32(wave, 4), wave.size() - 8);
  EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U16(wave, 20), 1u);  // PCM
  EXPECT_EQ(U16(wave, 22), 1u);  // mono
  EXPECT_EQ(U32(wave, 24), kToneSampleRate);
  EXPECT_EQ(U16(wave, 34), 8u);
  EXPECT_EQ(std::string(wave.begin() + 36, wave.begin() + 40), "data");
  EXPECT_EQ(U32(wave, 40), samples);
  // Faded at both ends so that it does not click; loud in the middle.
  EXPECT_NEAR(wave[44], 128, 2);
  EXPECT_NEAR(wave.back(), 128, 2);
  uint8_t low = 255, high = 0;
  for (std::size_t i = 44; i < wave.size(); ++i) {
    low = std::min(low, wave[i]);
    high = std::max(high, wave[i]);
  }
  EXPECT_LT(low, 60);
  EXPECT_GT(high, 196);
}

TEST(ToneWave, OnRisesAndOffFalls) {
  const std::size_t note = kToneSampleRate * kToneNoteMs / 1000;
  const auto& on = SwitchTone(true);
  const auto& off = SwitchTone(false);
  // 70 ms of 660 Hz cross about 46 times, of 990 Hz about 69.
  EXPECT_NEAR(Crossings(on, 0, note), 46, 2);
  EXPECT_NEAR(Crossings(on, note, 2 * note), 69, 2);
  EXPECT_NEAR(Crossings(off, 0, note), 69, 2);
  EXPECT_NEAR(Crossings(off, note, 2 * note), 46, 2);
}

// Without a game the key's sound is neither pair: one low note, longer than a pair, the same
// whichever way the box turned.
TEST(ToneWave, NoGameIsOneLowNote) {
  for (const bool on : {true, false}) {
    const auto& wave = KeyTone(on, false);
    const std::size_t samples = kToneSampleRate * kNoGameMs / 1000;
    ASSERT_EQ(wave.size(), 44 + samples);
    EXPECT_EQ(U32(wave, 40), samples);
    // 200 ms of 220 Hz cross about 44 times, evenly: the same pitch in both halves.
    EXPECT_NEAR(Crossings(wave, 0, samples), 44, 2);
    EXPECT_NEAR(Crossings(wave, 0, samples / 2), Crossings(wave, samples / 2, samples), 1);
    EXPECT_NE(wave, SwitchTone(true));
    EXPECT_NE(wave, SwitchTone(false));
  }
  EXPECT_EQ(KeyTone(true, true), SwitchTone(true));
  EXPECT_EQ(KeyTone(false, true), SwitchTone(false));
}

}  // namespace
}  // namespace ravkit::ui
