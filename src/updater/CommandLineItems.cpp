#include "updater/CommandLineItems.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// Position just after the executable's own path and one following space.
std::size_t SkipOwnPath(std::string_view line) {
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

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> items;
  std::size_t i = SkipOwnPath(line);
  while (i < line.size()) {
    if (IsSeparator(line[i])) {
      ++i;
      continue;
    }
    std::string item;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') {
        item += line[i];
        if (IsLeadByte(line[i]) && i + 1 < line.size()) item += line[++i];
        ++i;
      }
      if (i < line.size()) ++i;  // the closing quote
    } else {
      while (i < line.size() && !IsSeparator(line[i]) && line[i] != '"') {
        item += line[i];
        if (IsLeadByte(line[i]) && i + 1 < line.size()) item += line[++i];
        ++i;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool CommandLineAccepted(const std::vector<std::string>& items) {
  return items.size() >= kMinimumItems && items[kItemToken - 1] == text::kCallToken;
}

}  // namespace ravkit::updater
