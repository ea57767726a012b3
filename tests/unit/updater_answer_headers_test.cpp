#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "updater/ResumeCheck.h"

namespace ravkit::updater {
namespace {

// A header's wide value as the download reads it: ASCII unit for unit, anything else '?', so that
// no look-alike of a digit (a full-width one, an Arabic one) or a space reads as one.
TEST(HeaderValueText, KeepsAsciiAndMarksEveryOtherUnit) {
  struct Case { std::wstring wide; std::string text; };
  const Case cases[] = {
      {L"", ""},
      {L"bytes 100-999/1000", "bytes 100-999/1000"},
      {L"\x7F\x80", "\x7F?"},
      {L"1\xFF10", "1?"},                // a full-width zero
      {L"\x0661\x0662", "??"},           // Arabic-Indic digits
      {L"12\x00A0" L"3", "12?3"},        // a no-break space
      {std::wstring(L"1\0" L"2", 3), std::string("1\0" "2", 3)},
      {L"\xD800\xDC00", "??"},           // a surrogate pair: two units
  };
  for (const Case& c : cases) EXPECT_EQ(HeaderValueText(c.wide), c.text) << c.text;
}

// "Content-Length": decimal digits and nothing else, or the length is unknown (-1).
TEST(ContentLength, DigitsAloneAnnounceALength) {
  struct Case { const char* value; std::int64_t length; };
  const Case cases[] = {
      {"0", 0},
      {"1048576", 1048576},
      {"000123", 123},
      {"9223372036854775799", 9223372036854775799},
      {"", -1},
      {" 12", -1},
      {"12 ", -1},
      {"+12", -1},
      {"-1", -1},
      {"12a", -1},
      {"1.5", -1},
      {"0x10", -1},
      {"12?", -1},                       // a unit beyond ASCII, as HeaderValueText leaves it
      {"9223372036854775808", -1},       // past the largest 64-bit number
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(ContentLength(c.value), c.length) << '"' << c.value << '"';
  EXPECT_EQ(ContentLength(HeaderValueText(L"1\xFF10")), -1) << "a full-width digit is no digit";
}

}  // namespace
}  // namespace ravkit::updater
