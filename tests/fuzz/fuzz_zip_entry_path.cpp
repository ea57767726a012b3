// ZIP entry names, any bytes: an accepted name never leaves the unpack folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "install/ZipEntryPath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const auto target = ravkit::install::SafeZipEntryPath(name);
  if (!target) return 0;
  const std::string& path = target->relativePath;
  if (path.empty() || path[0] == '\\' || path[0] == '/') __builtin_trap();
  if (path.find(':') != std::string::npos) __builtin_trap();
  // No ".." component survives, and no "/" is left to be read as a separator later.
  std::string component;
  for (size_t i = 0; i <= path.size(); ++i) {
    const unsigned char c = i < path.size() ? static_cast<unsigned char>(path[i]) : '\\';
    // Read the result as Windows reads GBK: a lead byte 0x81..0xFE takes a trail byte 0x40..0xFE
    // (not 0x7F) with it; every other byte is a character of its own.
    const unsigned char next = i + 1 < path.size() ? static_cast<unsigned char>(path[i + 1]) : 0;
    if (c >= 0x81 && c <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F) {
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
