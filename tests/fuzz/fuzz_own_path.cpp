// The program's own path as the system may hand it over, any bytes: the growing read (for any
// length the system reports), the rules for a path that may be acted on, its split into folder and
// file name, and the single-instance identifier made from it.
//
// The first byte holds the conversion's flags (bit 0: converted, bit 1: a default character was
// used), the next two the length the read reports (little-endian); the rest is the path's bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/ProgramPath.h"
#include "common/Gbk.h"
#include "platform/OwnPathRules.h"

namespace {

// Where the last backslash that is a character of its own (not a GBK trail byte) is in `text`.
std::size_t LastSeparator(std::string_view text) {
  std::size_t found = std::string_view::npos;
  ravkit::gbk::ForEachChar(text, [&](std::size_t i, std::size_t n) {
    if (n == 1 && text[i] == '\\') found = i;
  });
  return found;
}

bool HasSeparator(std::string_view text) { return LastSeparator(text) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  namespace platform = ravkit::platform;
  namespace base = ravkit::base;
  const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);

  // The read: the system fills what fits and reports `reported`; the buffer grows until it is more.
  const std::size_t reported = data[1] | (static_cast<std::size_t>(data[2]) << 8);
  int reads = 0;
  const auto read = platform::ReadGrowing<char>([&](char* buffer, std::size_t capacity) {
    ++reads;
    std::memcpy(buffer, text.data(), std::min(capacity, text.size()));
    return reported;
  });
  if (reads > 8) __builtin_trap();  // 260 doubled up to 32768: eight reads at most
  if (reported == 0 || reported >= platform::kLargestPathBuffer) {
    if (read) __builtin_trap();
  } else if (!read || read->size() != reported) {
    __builtin_trap();
  }

  // Every byte belongs to exactly one character of one or two bytes.
  std::size_t covered = 0;
  ravkit::gbk::ForEachChar(text, [&](std::size_t i, std::size_t n) {
    if (i != covered || (n != 1 && n != 2)) __builtin_trap();
    covered += n;
  });
  if (covered != text.size()) __builtin_trap();

  platform::NarrowedPath narrowed;
  narrowed.converted = (data[0] & 1) != 0;
  narrowed.usedDefault = (data[0] & 2) != 0;
  narrowed.text = text;
  const auto whole = platform::WholePath(narrowed);
  if (whole) {
    if (!narrowed.converted || narrowed.usedDefault || *whole != text) __builtin_trap();
    if (text.find('\0') != std::string::npos || !HasSeparator(text)) __builtin_trap();
  }

  const base::OwnProgram own = base::KnownProgramPath(narrowed);
  if (own.whole != whole.has_value()) __builtin_trap();
  if (own.whole) {
    // Split at a character boundary: the folder and the name give the path back, the name holds no
    // separator, and so does the identifier made of them.
    if (own.path.directory + "\\" + own.path.executableName != text) __builtin_trap();
    if (own.path.directory.size() != LastSeparator(text)) __builtin_trap();
    if (HasSeparator(own.path.executableName)) __builtin_trap();
    const std::string id = base::SingleInstanceIdentifier("", own.path);
    if (id.size() != text.size() || HasSeparator(id)) __builtin_trap();
  } else {
    // No folder is known of a path not read whole; of one not converted, no name either.
    if (!own.path.directory.empty()) __builtin_trap();
    if (!narrowed.converted && !own.path.executableName.empty()) __builtin_trap();
  }
  if (base::SingleInstanceIdentifier("named", own.path) != "named") __builtin_trap();
  return 0;
}
