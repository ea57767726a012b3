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

  // Code page 936 text as a program started with it reads it back: the system turns a command
  // line into UTF-16 for the new process, and the program's narrow view is that UTF-16 turned
  // back. Nothing when a byte sequence is no character: the system would pair a lone lead byte
  // with whatever follows it, a separator or a quote.
  virtual std::optional<std::string> ThroughUtf16(std::string_view gbk) const = 0;
};

}  // namespace ravkit::update
