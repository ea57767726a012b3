// ZIP entry names, any bytes: an accepted name never leaves the unpack folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/ZipEntryPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto target = ravkit::updater::SafeZipEntryPath(name);
  if (!target) return 0;
  const std::string& path = target->relativePath;
  if (path.empty() || path[0] == '\\' || path[0] == '/') __builtin_trap();
  if (path.find(':') != std::string::npos) __builtin_trap();
  // No ".." component survives, and no "/" is left to be read as a separator later.
  std::string component;
  for (size_t i = 0; i <= path.size(); ++i) {
    const unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : '\\';
    if (c >= 0x80 && i + 1 < path.size()) {
      component += path[i];
      component += path[++i];
      continue;
    }
    if (c == '/') __builtin_trap();
    if (c == '\\') {
      if (component == "..") __builtin_trap();
      component.clear();
    } else {
      component += static_cast<char>(c);
    }
  }
  return 0;
}
