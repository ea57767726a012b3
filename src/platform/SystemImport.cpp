#include "platform/SystemImport.h"

#include <string>

namespace ravkit::platform {

FARPROC FindSystemFunction(const char* dll, const char* name) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  // The library's name is ASCII: its wide form is its bytes widened.
  std::wstring path(folder, length);
  path += L'\\';
  for (const char* c = dll; *c != '\0'; ++c) path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  // Kept loaded for the rest of the run, as an imported library would be.
  const HMODULE module = ::LoadLibraryW(path.c_str());
  return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

}  // namespace ravkit::platform
