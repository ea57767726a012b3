#include "install/ZipEntryPath.h"

#include <vector>

#include "common/Gbk.h"
#include "install/FileNameRules.h"

namespace ravkit::install {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Only a whole GBK character takes two bytes; any other byte stands alone, so it can never hide a
// ':', '.' or separator that Windows would still read as one.
bool StartsDoubleByte(std::string_view name, std::size_t i) { return gbk::CharLength(name, i) == 2; }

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
  // A device name would open the device, and a name ending in a dot or a space would be written
  // under another name than the one checked.
  for (const std::string& component : components)
    if (!IsSafeComponent(component)) return std::nullopt;

  ZipEntryTarget target;
  target.isFolder = endsWithSeparator;
  for (const std::string& component : components) {
    if (!target.relativePath.empty()) target.relativePath += '\\';
    target.relativePath += component;
  }
  return target;
}

}  // namespace ravkit::install
