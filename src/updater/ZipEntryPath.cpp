#include "updater/ZipEntryPath.h"

#include <vector>

namespace ravkit::updater {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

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
    if (static_cast<unsigned char>(c) >= 0x80 && i + 1 < name.size()) {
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
