#include "platform/SystemImport.h"

#include <string>

namespace ravkit::platform {

FARPROC FindSystemFunction(const char* dll, const char* name) {
  char folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::string path = std::string(folder, length) + "\\" + dll;
  // Kept loaded for the rest of the run, as an imported library would be.
  const HMODULE module = ::LoadLibraryA(path.c_str());
  return module != nullptr ? ::GetProcAddress(module, name) : nullptr;
}

}  // namespace ravkit::platform
