// The two code-page conversions that decide what reaches the Updater's command line. Portable
// interface; the program's own is the system's (CodePage.h), the unit tests bring their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::update {

class TextConversions {
 public:
  virtual ~TextConversions() = default;

  // UTF-8 to code page 936, only when the text is valid UTF-8 and every character has its exact
  // GBK form: no best-fit look-alike, no default character.
  virtual std::optional<std::string> Utf8ToGbk(std::string_view utf8) const = 0;

  // Code page 936 text as UTF-16, as it goes onto the Updater's command line, which the system
  // hands over as UTF-16 and the Updater reads so. Nothing when a byte sequence is no character (a
  // lone lead byte would pair with whatever follows it, a separator or a quote), or when the text
  // would not come back as these bytes: the Updater turns its text items back into GBK exactly.
  virtual std::optional<std::wstring> GbkToWide(std::string_view gbk) const = 0;
};

}  // namespace ravkit::update
