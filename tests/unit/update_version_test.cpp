#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/VersionNumber.h"

namespace ravkit::update {
namespace {

TEST(VersionNumber, ReadsTheLongestLeadingDecimalNumber) {
  struct Case { const char* text; double number; };
  const Case cases[] = {
      {"3.2", 3.2},
      {"3.3", 3.3},
      {" 3.3", 3.3},
      {"\t\r\n 3.3", 3.3},
      {"３.３", 3.3},           // full-width digits
      {"３．３", 3.3},          // full-width point as well
      {"　3.3", 3.3},           // ideographic space is a blank
      {"＋３.３", 3.3},
      {"－1", -1.0},
      {"3.3.1", 3.3},
      {"3.3版", 3.3},
      {"3.", 3.0},
      {".5", 0.5},
      {"+4", 4.0},
      {"-2.5", -2.5},
      {"1e1", 10.0},
      {"1E+1x", 10.0},
      {"2e-1", 0.2},
      {"1e", 1.0},               // an exponent needs a digit
      {"1e+", 1.0},
      {"３e1", 30.0},
      {"v3.3", 0.0},             // a letter first
      {"版本3.3", 0.0},
      {"", 0.0},
      {"   ", 0.0},
      {"+", 0.0},
      {"-.", 0.0},
      {".", 0.0},
      {"0x10", 0.0},             // no hexadecimal
      {"inf", 0.0},
      {"nan", 0.0},
      {"3,3", 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ParseVersionNumber(c.text), c.number) << c.text;
  }
}

TEST(VersionNumber, FoldsOnlyFullWidthAsciiForms) {
  EXPECT_EQ(FoldFullWidth("ＡＢｃ１２３．＋－"), "ABc123.+-");
  EXPECT_EQ(FoldFullWidth("版本　号"), "版本 号");
  EXPECT_EQ(FoldFullWidth("￥"), "￥");  // the yen sign of that row has no ASCII form
  EXPECT_EQ(FoldFullWidth("a\xA3"), "a\xA3");  // a lone lead byte at the end stays
  // "誠" (0xD5 0x5C): a trail byte in the ASCII range is not read as a character of its own.
  EXPECT_EQ(FoldFullWidth("誠３"), "誠3");
}

TEST(VersionNumber, NewerOnlyBeyondTheTolerance) {
  struct Case { const char* text; bool newer; };
  const Case cases[] = {
      {"3.2", false},
      {"3.2000001", false},  // the difference is just under 1e-7
      {"3.2000002", true},
      {"3.21", true},
      {"3.3", true},
      {" 3.3", true},
      {"３.３", true},
      {"3.1", false},
      {"abc", false},
      {"1e999", true},       // out of range reads as infinity, which is newer
      {"-1e999", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(ParseVersionNumber(c.text), 3.2), c.newer) << c.text;
  }
}

TEST(VersionNumber, NotANumberIsNeverNewer) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(IsNewerVersion(nan, 3.2));
  EXPECT_FALSE(IsNewerVersion(3.3, nan));
  EXPECT_FALSE(IsNewerVersion(inf, inf));
}

}  // namespace
}  // namespace ravkit::update
