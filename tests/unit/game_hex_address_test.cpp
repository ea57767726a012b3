// The text handed to the hexadecimal conversion of the memory primitives (the primitives themselves
// are proven under Wine: tests/e2e/test_game.py, "memory primitives").
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ravkit::game
