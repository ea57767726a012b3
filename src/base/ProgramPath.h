// Splitting the program's own path, and the rules that depend on it. Portable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/OwnPathRules.h"

namespace ravkit::base {

// Paths are UTF-16 as the system gives them (wchar_t), whatever script their folders are named in.
struct ProgramPath {
  std::wstring directory;       // without a trailing backslash; empty when the path has none
  std::wstring executableName;  // file name with extension
};

// Splits at the last backslash.
ProgramPath SplitProgramPath(std::wstring_view modulePath);

// What the program knows of itself from its own path as read (platform/OwnPath.h).
struct OwnProgram {
  ProgramPath path;
  bool whole = false;  // the path was read whole: its folder may be acted on
};

// A whole path gives the folder and the file name. Of a path that cannot be read whole (none was
// given, or it names no folder) no folder is kept, so nothing is made, mended or searched in
// another folder; the file name is kept as a name for the single-instance guard, never as a file
// to open.
OwnProgram KnownProgramPath(const std::optional<std::wstring>& read);

// The single-instance identifier: the name given, or for an empty one the full path with every
// backslash turned into a slash.
std::wstring SingleInstanceIdentifier(std::wstring_view identifier, const ProgramPath& path);

// Message boxes are task-modal unless already system-modal.
inline constexpr uint32_t kTaskModal = 0x2000;
inline constexpr uint32_t kSystemModal = 0x1000;
inline uint32_t TaskModalStyle(uint32_t style) {
  return (style & kSystemModal) != 0 ? style : (style | kTaskModal);
}

}  // namespace ravkit::base
