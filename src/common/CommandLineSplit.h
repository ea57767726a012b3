// How the Updater reads its command line, shared by the Updater (which splits what it was given)
// and the update check (which splits what it built, to hand over only a line that reads back as
// built). Portable; texts are GBK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Gbk.h"

namespace ravkit::cmdline {

inline bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Position just after the executable's own path and one following space.
inline std::size_t SkipOwnPath(std::string_view line) {
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    const std::size_t close = line.find('"', 1);
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const std::size_t space = line.find(' ');
    i = space == std::string_view::npos ? line.size() : space;
  }
  if (i < line.size() && line[i] == ' ') ++i;
  return i;
}

// Skips the executable's own path, then splits: bytes <= 0x20 separate items, a double-quoted
// item runs to the next quote (quotes dropped), an unquoted item ends before a quote, and a GBK
// character is never split (common/Gbk.h: a byte that is no whole character's lead stands alone,
// so it cannot swallow the separator or quote after it).
inline std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> items;
  std::size_t i = SkipOwnPath(line);
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      ++i;
      continue;
    }
    std::string item;
    const bool quoted = line[i] == '"';
    if (quoted) ++i;
    while (i < line.size() && (quoted ? line[i] != '"' : !IsSeparator(line[i]) && line[i] != '"')) {
      const std::size_t n = gbk::CharLength(line, i);
      item.append(line.substr(i, n));
      i += n;
    }
    if (quoted && i < line.size()) ++i;  // the closing quote
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace ravkit::cmdline
