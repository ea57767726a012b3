/*
 * Splits the executable's path into folder and file name, and builds the single-instance
 * identifier from these two when no name is given.
 */
#include "base/ProgramPath.h"

namespace ravkit::base {

ProgramPath SplitProgramPath(std::wstring_view modulePath) {
  const std::size_t lastSlash = modulePath.rfind(L'\\');
  if (lastSlash == std::wstring_view::npos) return {L"", std::wstring(modulePath)};
  return {std::wstring(modulePath.substr(0, lastSlash)), std::wstring(modulePath.substr(lastSlash + 1))};
}

OwnProgram KnownProgramPath(const std::optional<std::wstring>& read) {
  if (const std::optional<std::wstring> whole = platform::WholePath(read)) return {SplitProgramPath(*whole), true};
  if (!read) return {};
  const std::wstring name = SplitProgramPath(*read).executableName;
  // A name holding a NUL ends before it; without one, find gives npos and substr keeps it all.
  return {{L"", name.substr(0, name.find(L'\0'))}, false};
}

std::wstring SingleInstanceIdentifier(std::wstring_view identifier, const ProgramPath& path) {
  if (!identifier.empty()) return std::wstring(identifier);
  // "C:\Games" and "Ravkit.exe" give "C:/Games/Ravkit.exe"; an empty directory gives
  // "/Ravkit.exe".
  std::wstring id = path.directory + L"\\" + path.executableName;
  for (wchar_t& c : id) {
    if (c == L'\\') c = L'/';
  }
  return id;
}

}  // namespace ravkit::base
