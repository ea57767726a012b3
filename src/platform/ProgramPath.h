// Splitting the program's own path, and the rules that depend on it. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravkit::platform {

struct ProgramPath {
  std::string directory;       // without a trailing backslash; empty when the path has none
  std::string executableName;  // file name with extension
};

// Splits at the last backslash, never inside a double-byte character.
ProgramPath SplitProgramPath(std::string_view modulePath);

// The single-instance identifier: the name given, or for an empty one the full path with every
// backslash turned into a slash.
std::string SingleInstanceIdentifier(std::string_view identifier, const ProgramPath& path);

// Message boxes are task-modal unless already system-modal.
inline constexpr uint32_t kTaskModal = 0x2000;
inline constexpr uint32_t kSystemModal = 0x1000;
inline uint32_t TaskModalStyle(uint32_t style) {
  return (style & kSystemModal) != 0 ? style : (style | kTaskModal);
}

}  // namespace ravkit::platform
