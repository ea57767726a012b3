#include <gtest/gtest.h>

#include <string>

#include "common/WideUtf8.h"

namespace ravkit {
namespace {

// The bytes the install lock's and the program-up signal's names are made from: the Updater and the
// program must make the same ones, and the same as before, for every folder path.
TEST(Utf8, Utf16TextGivesTheStandardBytesAndALoneSurrogateGivesTheReplacementCharacter) {
  struct Case { std::u16string wide; std::string bytes; const char* why; };
  const Case cases[] = {
      {u"", "", "empty"},
      {u"C:\\Games\\RA2", "C:\\Games\\RA2", "ASCII as it is"},
      {u"\u00E9", "\xC3\xA9", "two bytes"},
      {u"\u07FF\u0800", "\xDF\xBF\xE0\xA0\x80", "the last of two bytes, the first of three"},
      {u"\\\u7EA2\u8B66", "\\\xE7\xBA\xA2\xE8\xAD\xA6", "three bytes: CJK"},
      {u"\uFFFF", "\xEF\xBF\xBF", "the last of three bytes"},
      {u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "a surrogate pair: four bytes"},
      {u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "the highest pair"},
      {u"a\xD83D" u"b", "a\xEF\xBF\xBD" "b", "a high surrogate without its low one"},
      {u"a\xDE00", "a\xEF\xBF\xBD", "a low surrogate alone"},
      {u"\xD83D", "\xEF\xBF\xBD", "a high surrogate at the end"},
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80", "a lone high one, then a pair"},
  };
  // UTF-16 units as wide characters, as Windows holds them (here one unit a wchar_t each).
  for (const Case& c : cases) EXPECT_EQ(Utf8FromWide(std::wstring(c.wide.begin(), c.wide.end())), c.bytes) << c.why;
}

}  // namespace
}  // namespace ravkit
