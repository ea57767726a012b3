// System libraries that only some actions need (the network for the update check, the common
// controls for the tooltips, the sound of the global keys), loaded when first used instead of at
// program start: each static import is loaded, with everything it depends on, before the window
// can show. Header-only; the search is the one the system makes for an import.
#pragma once

#include <windows.h>

namespace ravkit::platform {

// The library, loaded at the first call; nullptr when it cannot be loaded.
inline HMODULE LateModule(const char* library) {
  HMODULE module = ::GetModuleHandleA(library);
  return module != nullptr ? module : ::LoadLibraryA(library);
}

// The exported function `name` of `library` as the declared type `Function`, or nullptr.
template <typename Function>
Function LateFunction(const char* library, const char* name) {
  HMODULE module = LateModule(library);
  if (module == nullptr) return nullptr;
  // Through void (*)(): the one function type a pointer may pass through without a warning.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

}  // namespace ravkit::platform
