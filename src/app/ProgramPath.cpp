/*
 * Splits a GBK module path at its last true backslash and makes the single-instance name from the
 * parts, both scans stepping over two-byte characters.
 */
#include "app/ProgramPath.h"

namespace ravkit::app {

ProgramPath SplitProgramPath(std::string_view modulePath) {
  std::size_t lastSlash = std::string_view::npos;
  for (std::size_t i = 0; i < modulePath.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(modulePath[i]);
    if (c >= 0x80) {
      ++i;  // the trail byte of a GBK character may be 0x5C and is not a separator
    } else if (c == '\\') {
      lastSlash = i;
    }
  }
  // Without a separator the whole text is the file name and the directory stays empty.
  if (lastSlash == std::string_view::npos) return {"", std::string(modulePath)};
  return {std::string(modulePath.substr(0, lastSlash)), std::string(modulePath.substr(lastSlash + 1))};
}

std::string SingleInstanceIdentifier(std::string_view identifier, const ProgramPath& path) {
  if (!identifier.empty()) return std::string(identifier);
  std::string id = path.directory + "\\" + path.executableName;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    if (c >= 0x80) {
      ++i;
    } else if (c == '\\') {
      // A kernel object's name may hold no backslash after its namespace prefix, so C:\Games\a.exe
      // becomes C:/Games/a.exe.
      id[i] = '/';
    }
  }
  return id;
}

}  // namespace ravkit::app
