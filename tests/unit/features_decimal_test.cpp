// The input dialog's decimal conversion.
#include <gtest/gtest.h>

#include "features/DecimalText.h"

namespace ravkit::features {
namespace {

TEST(DecimalText, ConversionTable) {
  struct Case { const char* text; int32_t expected; };
  const Case cases[] = {
      {"10000", 10000},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"+", 0},
      {"12abc", 12},
      {"  \t\r\n42", 42},
      {"-5000", -5000},
      {"+77", 77},
      {"--5", 0},      // one sign only
      {"-+5", 0},
      {"5-3", 5},
      {" - 5", 0},     // no space between sign and digits
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", static_cast<int32_t>(0x80000000u)},   // low 32 bits
      {"4294967295", -1},
      {"4294967296", 0},
      {"4294977296", 10000},                               // 2^32 + 10000
      {"-2147483648", static_cast<int32_t>(0x80000000u)},
      {"-4294967297", -1},
      {"99999999999999999999", 1661992959},               // mod 2^32 = 0x630FFFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecimalTextToInt32(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace ravkit::features
