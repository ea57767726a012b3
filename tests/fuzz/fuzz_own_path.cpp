// The program's own path as the system may hand it over, any units: the growing read (for any
// length the system reports), the rules for a path that may be acted on, its split into folder and
// file name, and the single-instance identifier made from it.
//
// The first byte says whether the read gave a path at all (bit 0), the next two the length the read
// reports (little-endian); the rest is the path, as UTF-16 units (little-endian pairs).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/ProgramPath.h"
#include "platform/OwnPathRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  namespace platform = ravkit::platform;
  namespace base = ravkit::base;
  std::wstring text;
  for (std::size_t i = 3; i + 1 < size; i += 2) text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));

  // The read: the system fills what fits and reports `reported`; the buffer grows until it is more.
  const std::size_t reported = data[1] | (static_cast<std::size_t>(data[2]) << 8);
  int reads = 0;
  const auto read = platform::ReadGrowing<wchar_t>([&](wchar_t* buffer, std::size_t capacity) {
    ++reads;
    std::copy_n(text.data(), std::min(capacity, text.size()), buffer);
    return reported;
  });
  if (reads > 8) __builtin_trap();  // 260 doubled up to 32768: eight reads at most
  if (reported == 0 || reported >= platform::kLargestPathBuffer) {
    if (read) __builtin_trap();
  } else if (!read || read->size() != reported) {
    __builtin_trap();
  }

  const std::optional<std::wstring> given = (data[0] & 1) != 0 ? std::optional<std::wstring>(text) : std::nullopt;
  const auto whole = platform::WholePath(given);
  if (whole) {
    if (!given || *whole != text) __builtin_trap();
    if (text.find(L'\0') != std::wstring::npos || text.find(L'\\') == std::wstring::npos) __builtin_trap();
  }

  const base::OwnProgram own = base::KnownProgramPath(given);
  if (own.whole != whole.has_value()) __builtin_trap();
  if (own.whole) {
    // The folder and the name give the path back, the name holds no separator, and neither does
    // the identifier made of them.
    if (own.path.directory + L"\\" + own.path.executableName != text) __builtin_trap();
    if (own.path.directory.size() != text.rfind(L'\\')) __builtin_trap();
    if (own.path.executableName.find(L'\\') != std::wstring::npos) __builtin_trap();
    const std::wstring id = base::SingleInstanceIdentifier(L"", own.path);
    if (id.size() != text.size() || id.find(L'\\') != std::wstring::npos) __builtin_trap();
  } else {
    // No folder is known of a path not read whole; of none read, no name either.
    if (!own.path.directory.empty()) __builtin_trap();
    if (!given && !own.path.executableName.empty()) __builtin_trap();
    if (own.path.executableName.find(L'\0') != std::wstring::npos) __builtin_trap();
  }
  if (base::SingleInstanceIdentifier(L"named", own.path) != L"named") __builtin_trap();
  return 0;
}
