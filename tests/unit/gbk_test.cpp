/*
 * Checks how GBK text is split into characters, by walking each sample with ForEachChar and
 * collecting the lengths it reports. Each step is also compared with CharLength at the same
 * offset, so the two ways of asking cannot drift apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Gbk.h"

namespace ravkit::gbk {
namespace {

// The one rule every byte scan follows, as a table: where each character starts and how long it is.
TEST(Gbk, CharactersAreWholeLeadTrailPairsAndEveryOtherByteAlone) {
  // The lengths of a row add up to the size of its text, as no byte is skipped: "\xB0\xA1\xB0"
  // gives 2 at offset 0, then 1 at offset 2.
  struct Case { std::string text; std::vector<std::size_t> lengths; const char* why; };
  const Case cases[] = {
      {"ab", {1, 1}, "ASCII"},
      {"\xD5\x5C", {2}, "\"誠\": a trail byte may be a backslash"},
      {"\x81\x40", {2}, "lowest lead, lowest trail"},
      {"\xFE\xFE", {2}, "highest lead, highest trail"},
      {"\x81\x7F", {1, 1}, "0x7F is no trail byte"},
      {"\x81\x3F", {1, 1}, "below 0x40 is no trail byte: '?'"},
      {"\x81\x20", {1, 1}, "a space after a lead byte still separates"},
      {"\x81\x22", {1, 1}, "a quote after a lead byte still quotes"},
      {"\x81\x5C", {2}, "a backslash after a lead byte is a trail byte"},
      {"\x81\xFF", {1, 1}, "0xFF is no trail byte"},
      {"\x80\x5C", {1, 1}, "0x80 (the euro sign) stands alone"},
      {"\xFF\x5C", {1, 1}, "0xFF stands alone"},
      {"\xB0", {1}, "a lead byte at the end stands alone"},
      {"\xB0\xA1\xB0", {2, 1}, "\"啊\" then a lone lead byte"},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> lengths;
    ForEachChar(c.text, [&](std::size_t i, std::size_t n) {
      EXPECT_EQ(n, CharLength(c.text, i));
      lengths.push_back(n);
    });
    EXPECT_EQ(lengths, c.lengths) << c.why;
  }
}

}  // namespace
}  // namespace ravkit::gbk
