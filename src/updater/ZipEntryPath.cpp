#include "updater/ZipEntryPath.h"

#include <vector>

namespace ravkit::updater {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A GBK character is a lead byte in 0x81..0xFE followed by a trail byte in 0x40..0xFE other than
// 0x7F. Any other byte stands alone, so it can never hide a ':', '.' or separator that Windows
// would still read as one.
bool StartsDoubleByte(std::string_view name, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(name[i]);
  if (lead < 0x81 || lead > 0xFE || i + 1 >= name.size()) return false;
  const unsigned char trail = static_cast<unsigned char>(name[i + 1]);
  return trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

}  // namespace

std::optional<ZipEntryTarget> SafeZipEntryPath(std::string_view name) {
  if (name.empty() || IsSeparator(name[0])) return std::nullopt;  // absolute or UNC

  std::vector<std::string> components;
  std::string current;
  bool endsWithSeparator = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    endsWithSeparator = false;
    if (c == ':') return std::nullopt;  // a drive letter or an alternate data stream
    if (c == '\0') return std::nullopt;
    if (StartsDoubleByte(name, i)) {
      current += c;
      current += name[++i];
      continue;
    }
    if (IsSeparator(c)) {
      endsWithSeparator = true;
      if (current == "..") return std::nullopt;
      if (!current.empty() && current != ".") components.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (current == "..") return std::nullopt;
  if (!current.empty() && current != ".") components.push_back(current);
  if (components.empty()) return std::nullopt;

  ZipEntryTarget target;
  target.isFolder = endsWithSeparator;
  for (const std::string& component : components) {
    if (!target.relativePath.empty()) target.relativePath += '\\';
    target.relativePath += component;
  }
  return target;
}

}  // namespace ravkit::updater
