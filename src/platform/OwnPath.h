// Reading the running executable's own path whole, as UTF-16. Windows only; header-only, as both
// exes use it. The rules it follows are in platform/OwnPathRules.h.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/OwnPathRules.h"

namespace ravkit::platform {

// The executable's path as GetModuleFileNameW gives it, with a buffer grown until the path fits;
// nothing when it cannot be read. Give it to WholePath before acting on any folder.
inline std::optional<std::wstring> ReadOwnPath() {
  return ReadGrowing<wchar_t>([](wchar_t* buffer, std::size_t capacity) {
    return static_cast<std::size_t>(::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(capacity)));
  });
}

}  // namespace ravkit::platform
