#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "common/VersionNumber.h"

namespace ravkit::version {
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

// The one table of release version texts, shared with the publisher's tool's test: every "yes"
// text is read as exactly the number written (it prints back the same with up to 15 significant
// digits), every "no" text is none.
TEST(ReleaseVersion, OneFormForPublisherBuildAndUpdater) {
  std::ifstream table(RAVKIT_RELEASE_VERSIONS, std::ios::binary);
  ASSERT_TRUE(table) << RAVKIT_RELEASE_VERSIONS;
  int cases = 0;
  for (std::string line; std::getline(table, line);) {
    if (line.empty() || line[0] == '#') continue;
    const bool yes = line.rfind("yes ", 0) == 0;
    ASSERT_TRUE(yes || line.rfind("no ", 0) == 0) << line;
    const std::string text = line.substr(yes ? 4 : 3);
    const std::optional<double> read = ReadReleaseVersion(text);
    EXPECT_EQ(read.has_value(), yes) << "'" << text << "'";
    if (read) {
      EXPECT_DOUBLE_EQ(*read, std::strtod(text.c_str(), nullptr)) << text;
      char back[64];
      std::snprintf(back, sizeof back, "%.15g", *read);
      EXPECT_EQ(std::strtod(back, nullptr), *read) << text;
      EXPECT_TRUE(std::isfinite(*read)) << text;
    }
    ++cases;
  }
  EXPECT_GE(cases, 30);
}

// Every accepted text reads as the very double strtod gives it, to the last bit, with the point at
// every place and up to the 15 digits allowed (the hardest texts for a reader of its own).
TEST(ReleaseVersion, ReadsAsStrtodToTheLastBit) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t length = 1 + (state >> 60) % 15;
    std::string digits;
    std::uint64_t bits = state;
    for (std::size_t i = 0; i < length; ++i) {
      bits = bits * 6364136223846793005ull + 1442695040888963407ull;
      digits.push_back(static_cast<char>('0' + (bits >> 59) % 10));
    }
    if (digits[0] == '0') digits[0] = '7';
    if (digits.back() == '0') digits.back() = '3';
    for (std::size_t point = 1; point <= length; ++point) {
      const std::string text = point == length ? digits : digits.substr(0, point) + "." + digits.substr(point);
      const std::optional<double> read = ReadReleaseVersion(text);
      ASSERT_TRUE(read.has_value()) << text;
      const double expected = std::strtod(text.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0) << text;
      ++compared;
    }
  }
  for (const char* text : {"999999999999999", "0.99999999999999", "9.00000000000001", "1.00000000000001", "0.1", "0.3"}) {
    const double expected = std::strtod(text, nullptr);
    const std::optional<double> read = ReadReleaseVersion(text);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(std::memcmp(&*read, &expected, sizeof expected), 0) << text;
  }
  EXPECT_GT(compared, 2000);
}

TEST(ReleaseVersion, TheTextsThatReadAsAnotherNumberAreNone) {
  // "3.10" reads as 3.1 and would make a build 3.10 take back every signed 3.2 to 3.9; "3.2.1"
  // reads as 3.2; a long number reads as infinity, newer than everything, forever.
  EXPECT_DOUBLE_EQ(ParseVersionNumber("3.10"), 3.1);
  EXPECT_FALSE(ReadReleaseVersion("3.10"));
  EXPECT_DOUBLE_EQ(ParseVersionNumber("3.2.1"), 3.2);
  EXPECT_FALSE(ReadReleaseVersion("3.2.1"));
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_TRUE(std::isinf(ParseVersionNumber(huge)));
  EXPECT_FALSE(ReadReleaseVersion(huge));
  EXPECT_DOUBLE_EQ(ReadReleaseVersion("3.3").value_or(0), 3.3);
}

}  // namespace
}  // namespace ravkit::version
