// Reading the running executable's own path whole, and when a path read may be acted on.
// Portable and header-only: both exes use it, through platform/OwnPath.h.
//
// A path cut at a fixed buffer names an ancestor folder, and every folder built from it lies in the
// wrong place; a path turned into a code page loses every character the code page lacks. So the
// path is read wide, with a buffer grown until it fits, and stays wide.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>


namespace ravkit::platform {

inline constexpr std::size_t kFirstPathBuffer = 260;  // MAX_PATH, enough for most paths
// The longest path the system knows is 32,767 characters; with its terminating zero it fills this.
inline constexpr std::size_t kLargestPathBuffer = 32768;

// Reads a text whose length the system tells only by filling the buffer, as GetModuleFileNameW
// does: read(buffer, capacity) writes at most `capacity` characters and returns how many the text
// has, without the terminating zero; 0 is a failure. A result as long as the buffer (or longer)
// is cut: newer systems then set ERROR_INSUFFICIENT_BUFFER, older ones leave out the zero. The
// buffer is then doubled, up to kLargestPathBuffer, and the text read again. A result one shorter
// than the buffer fits exactly, its zero in the last place. None when a read fails or the text
// does not fit the largest buffer.
template <typename Char, typename Read>
std::optional<std::basic_string<Char>> ReadGrowing(Read&& read) {
  std::basic_string<Char> buffer;
  for (std::size_t capacity = kFirstPathBuffer;; capacity = std::min(capacity * 2, kLargestPathBuffer)) {
    buffer.assign(capacity, Char{});
    const std::size_t length = read(buffer.data(), capacity);
    if (length == 0) return std::nullopt;
    if (length < capacity) {
      buffer.resize(length);
      return buffer;
    }
    if (capacity == kLargestPathBuffer) return std::nullopt;
  }
}

// The path to act on: the wide path as read, only when it names a file in a folder. A zero would
// end the path early, at whatever it then names; a path without a backslash names no folder, and a
// folder built from it would lie wherever the current one is.
inline std::optional<std::wstring> WholePath(const std::optional<std::wstring>& read) {
  if (!read || read->empty()) return std::nullopt;
  if (read->find(L'\0') != std::wstring::npos) return std::nullopt;
  if (read->find(L'\\') == std::wstring::npos) return std::nullopt;
  return read;
}

}  // namespace ravkit::platform
