// The value a run finds in its environment for the program-is-up signal, any units, checked
// against the signal's name of its own folder: a run sets the signal only when the value is that
// name, "-" and more, never for another folder's name, a made-up one, or the name alone.
//
// The input up to its first 0x00 byte is the folder's identity (FolderIdentity: UTF-8), whose
// signal's name is made as the program makes it. Byte 0 of the rest: bit 0 builds the value from
// the name ("<name>-" and the rest's units after byte 3, one unit at byte 1 replaced by the unit in
// bytes 2-3 when bit 1 is set); without bit 0 the rest after byte 0 is the value itself (UTF-16
// units, little-endian pairs).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "install/InstallPaths.h"

namespace {

// Whether `value` starts with `prefix` (ASCII, compared unit for unit) and holds more after it.
bool StartsAndGoesOn(std::wstring_view value, std::string_view prefix) {
  if (value.size() <= prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (static_cast<std::uint32_t>(value[i]) != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using ravkit::install::IsOwnProgramUpName;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = bytes.find('\0');
  const std::string_view identity = bytes.substr(0, zero);
  const std::string_view rest = zero == std::string_view::npos ? std::string_view() : bytes.substr(zero + 1);
  // ProgramUpEventName: the lock's name of the folder and "-up".
  const std::string name = ravkit::install::InstallLockName(identity) + "-up";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) __builtin_trap();  // the name is ASCII, as widened
  }

  auto at = [&](std::size_t i) -> unsigned { return i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0u; };
  std::wstring value;
  std::size_t units = rest.size() > 0 ? 1 : 0;
  if ((at(0) & 1) != 0) {
    value.assign(name.begin(), name.end());
    value += L'-';
    units = 4;
  }
  for (std::size_t i = units; i + 1 < rest.size(); i += 2) value += static_cast<wchar_t>(at(i) | (at(i + 1) << 8));
  std::size_t changed = std::wstring::npos;
  if ((at(0) & 3) == 3 && !value.empty()) {
    changed = at(1) % value.size();
    value[changed] = static_cast<wchar_t>(at(2) | (at(3) << 8));
  }

  const bool own = IsOwnProgramUpName(value, name);
  if (own != StartsAndGoesOn(value, name + "-")) __builtin_trap();
  // Built from the name: this folder's exactly when something follows "<name>-" and the unit
  // replaced, if any, was after it or replaced by itself.
  if ((at(0) & 1) != 0) {
    const std::wstring made = std::wstring(name.begin(), name.end()) + L"-";
    const bool intact = changed == std::wstring::npos || changed >= made.size() || value[changed] == made[changed];
    if (own != (intact && value.size() > made.size())) __builtin_trap();
  }
  // Another folder's name is never this one's: with a lock name that differs, nothing passes both.
  const std::string another = ravkit::install::InstallLockName(std::string(identity) + "x") + "-up";
  if (another != name && own && IsOwnProgramUpName(value, another)) __builtin_trap();
  return 0;
}
