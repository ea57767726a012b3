// The portable parts of the memory primitives: the text given to the hexadecimal conversion and
// truncation under every rounding mode.
#include <gtest/gtest.h>

#include <cfenv>

#include "game/GameMemory.h"
#include "game/HexAddressText.h"

namespace ravkit::game {
namespace {

TEST(HexAddressText, PrefixRule) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"A1E0C4", "0xA1E0C4"},
      {"24C", "0x24C"},
      {"0x24C", "0x24C"},
      {"0X24C", "0x0X24C"},  // only "0x" counts as a prefix
      {"a1e0c4", "0xa1e0c4"},
      {"", "0x"},
      {"0", "0x0"},
      {"x1", "0xx1"},
  };
  for (const Case& c : cases) EXPECT_EQ(HexAddressText(c.in), c.out) << c.in;
}

TEST(Truncate, TowardZeroInEveryRoundingModeAndModeRestored) {
  struct Case { double x; int64_t expected; };
  const Case cases[] = {
      {2.9, 2}, {-2.9, -2}, {2.5, 2}, {-2.5, -2}, {0.4, 0}, {-0.4, 0},
      {4294967295.7, 4294967295LL}, {-4294967296.9, -4294967296LL}, {1e15 + 0.5, 1000000000000000LL},
  };
  const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  const int original = std::fegetround();
  for (int mode : modes) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const Case& c : cases) {
      EXPECT_EQ(TruncateToInt64(c.x), c.expected) << c.x << " mode " << mode;
      EXPECT_EQ(std::fegetround(), mode);
    }
  }
  std::fesetround(original);
}

}  // namespace
}  // namespace ravkit::game
