// Splitting the program's own path, and the rules that depend on it. Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/OwnPathRules.h"

namespace ravkit::base {

struct ProgramPath {
  std::string directory;       // without a trailing backslash; empty when the path has none
  std::string executableName;  // file name with extension
};

// Splits at the last backslash, never inside a double-byte character.
ProgramPath SplitProgramPath(std::string_view modulePath);

// What the program knows of itself from its own path as read (platform/OwnPath.h).
struct OwnProgram {
  ProgramPath path;
  bool whole = false;  // the path was read whole: its folder may be acted on
};

// A whole path gives the folder and the file name. Of a path that cannot be read whole no folder
// is kept, so nothing is made, mended or searched in an ancestor or another folder; the file name
// is kept as far as the conversion wrote it (a stand-in for a character GBK lacks), as a name for
// the single-instance guard, never as a file to open.
OwnProgram KnownProgramPath(const platform::NarrowedPath& narrowed);

// The single-instance identifier: the name given, or for an empty one the full path with every
// backslash turned into a slash.
std::string SingleInstanceIdentifier(std::string_view identifier, const ProgramPath& path);

// Message boxes are task-modal unless already system-modal.
inline constexpr uint32_t kTaskModal = 0x2000;
inline constexpr uint32_t kSystemModal = 0x1000;
inline uint32_t TaskModalStyle(uint32_t style) {
  return (style & kSystemModal) != 0 ? style : (style | kTaskModal);
}

}  // namespace ravkit::base
