// Reading the running executable's own path whole, and when a path read may be acted on.
// Portable and header-only: both exes use it, through platform/OwnPath.h.
//
// A narrow path of fewer than 260 characters can take more than 260 GBK bytes; cut there, it
// names an ancestor folder, and every folder built from it lies in the wrong place. So the path is
// read wide, with a buffer grown until it fits, and only an exact conversion to GBK is used.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "common/Gbk.h"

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

// The own path converted to the program's code page (GBK), as the conversion reported it. A read
// that failed converts nothing.
struct NarrowedPath {
  bool converted = false;    // the system converted the whole wide path
  bool usedDefault = false;  // a character has no GBK form and the default character stands for it
  std::string text;          // what the conversion wrote
};

// The path to act on: the converted text, only when it names exactly the executable's file. A
// stand-in character names another file, or none; a zero would end the path early, at whatever
// it then names; a text without a backslash names no folder, and a folder built from it would lie
// wherever the current one is.
inline std::optional<std::string> WholePath(const NarrowedPath& narrowed) {
  if (!narrowed.converted || narrowed.usedDefault) return std::nullopt;
  if (narrowed.text.find('\0') != std::string::npos) return std::nullopt;
  bool hasSeparator = false;
  gbk::ForEachChar(narrowed.text, [&](std::size_t i, std::size_t n) {
    if (n == 1 && narrowed.text[i] == '\\') hasSeparator = true;  // never the trail byte of a character
  });
  if (!hasSeparator) return std::nullopt;
  return narrowed.text;
}

}  // namespace ravkit::platform
