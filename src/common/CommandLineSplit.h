// How the Updater reads its command line, shared by the Updater (which splits what it was given)
// and the update check (which splits what it built, to hand over only a line that reads back as
// built). Portable. The line is UTF-16 as the system hands it over (wchar_t); the narrow form, over
// GBK text, is the same rule for the tests and the fuzzer that knew the line as GBK.
#pragma once

#include <cstddef>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

#include "common/Gbk.h"

namespace ravkit::cmdline {

template <class Char>
bool IsSeparator(Char c) {
  return static_cast<std::make_unsigned_t<Char>>(c) <= 0x20;
}

// The length of the character at line[i]: a GBK character may take two bytes; a UTF-16 unit always
// stands alone (no separator or quote is ever a surrogate's half).
inline std::size_t UnitLength(std::string_view line, std::size_t i) { return gbk::CharLength(line, i); }
inline std::size_t UnitLength(std::wstring_view, std::size_t) { return 1; }

// Position just after the executable's own path and one following space.
template <class Char>
std::size_t SkipOwnPath(std::basic_string_view<Char> line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == Char('"')) {
    const std::size_t close = line.find(Char('"'), 1);
    i = close == std::basic_string_view<Char>::npos ? line.size() : close + 1;
  } else {
    const std::size_t space = line.find(Char(' '));
    i = space == std::basic_string_view<Char>::npos ? line.size() : space;
  }
  if (i < line.size() && line[i] == Char(' ')) ++i;
  return i;
}

// Skips the executable's own path, then splits: units <= 0x20 separate items, a double-quoted
// item runs to the next quote (quotes dropped), an unquoted item ends before a quote, and a GBK
// character is never split (common/Gbk.h: a byte that is no whole character's lead stands alone,
// so it cannot swallow the separator or quote after it).
template <class Char>
std::vector<std::basic_string<Char>> SplitCommandLine(std::basic_string_view<Char> line) {
  std::vector<std::basic_string<Char>> items;
  std::size_t i = SkipOwnPath(line);
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      ++i;
      continue;
    }
    std::basic_string<Char> item;
    const bool quoted = line[i] == Char('"');
    if (quoted) ++i;
    while (i < line.size() && (quoted ? line[i] != Char('"') : !IsSeparator(line[i]) && line[i] != Char('"'))) {
      const std::size_t n = UnitLength(line, i);
      item.append(line.substr(i, n));
      i += n;
    }
    if (quoted && i < line.size()) ++i;  // the closing quote
    items.push_back(std::move(item));
  }
  return items;
}

inline std::vector<std::string> SplitCommandLine(const std::string& line) {
  return SplitCommandLine(std::string_view(line));
}
inline std::vector<std::string> SplitCommandLine(const char* line) { return SplitCommandLine(std::string_view(line)); }
inline std::vector<std::wstring> SplitCommandLine(const std::wstring& line) {
  return SplitCommandLine(std::wstring_view(line));
}
inline std::vector<std::wstring> SplitCommandLine(const wchar_t* line) {
  return SplitCommandLine(std::wstring_view(line));
}

}  // namespace ravkit::cmdline
