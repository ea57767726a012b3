// The system functions Ravkit binds by name at their first call, one row each.
// Library names are kept exactly as declared (letter case included); empty = search the system libraries.
// A row that takes or gives text binds the wide form of its function: its text is the program's GBK
// converted from code page 936 (platform/WideText.h), so that every system reads the same
// characters. The narrow rows left take only ASCII: "shlwapi.dll" (LoadLibraryA), and lstrcpyn,
// called with a length of 0, which reads no character and only hands its first argument back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace ravkit::base {

enum class Api : int {
  LoadLibraryA = 0,
  GetProcAddress = 1,
  LstrcpynText = 2,
  LstrcpynInt = 3,
  CallWindowProcW = 4,
  WriteProcessMemory = 5,
  OpenEventW = 6,
  CreateEventW = 7,
  OpenProcess = 8,
  ReadProcessMemory = 9,
  FindWindowW = 10,
  SetDlgItemTextW = 11,
  PostMessageW = 12,
  CreateToolhelp32Snapshot = 13,
  Process32FirstW = 14,
  CloseHandle = 15,
  Process32NextW = 16,
  MessageBoxTimeoutW = 17,
  MultiByteToWideChar = 18,
  WideCharToMultiByte = 19,
};

struct ApiRow {
  int index;
  std::string_view library;
  std::string_view exportName;
};

inline constexpr std::array<ApiRow, 20> kApiRows{{
    {0,  "",             "LoadLibraryA"},
    {1,  "",             "GetProcAddress"},
    {2,  "kernel32.dll", "lstrcpyn"},
    {3,  "",             "lstrcpyn"},
    {4,  "",             "CallWindowProcW"},
    {5,  "",             "WriteProcessMemory"},
    {6,  "",             "OpenEventW"},
    {7,  "Kernel32.dll", "CreateEventW"},
    {8,  "Kernel32.dll", "OpenProcess"},
    {9,  "",             "ReadProcessMemory"},
    {10, "user32.dll",   "FindWindowW"},
    {11, "User32.dll",   "SetDlgItemTextW"},
    {12, "",             "PostMessageW"},
    {13, "",             "CreateToolhelp32Snapshot"},
    {14, "kernel32.dll", "Process32FirstW"},
    {15, "kernel32.dll", "CloseHandle"},
    {16, "kernel32.dll", "Process32NextW"},
    {17, "user32.dll",   "MessageBoxTimeoutW"},
    {18, "Kernel32.dll", "MultiByteToWideChar"},
    {19, "kernel32.dll", "WideCharToMultiByte"},
}};

// Each row sits at its own index, so that an Api value picks its row directly.
constexpr bool EveryRowSitsAtItsIndex() {
  for (std::size_t i = 0; i < kApiRows.size(); ++i) {
    if (kApiRows[i].index != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(EveryRowSitsAtItsIndex(), "a row of kApiRows is not at its index");
static_assert(static_cast<std::size_t>(Api::WideCharToMultiByte) + 1 == kApiRows.size(), "an Api value has no row");

// System libraries tried, in this order, for a row without a library name.
inline constexpr std::array<std::string_view, 6> kSystemLibraries{
    "Kernel32.dll", "Gdi32.dll", "User32.dll", "Advapi32.dll", "Mpr.dll", "Shell32.dll"};

// The files to load for a row, in the order they are tried.
// A name with ":" is a full path and loaded as it is; another name is loaded by its full path in
// the system folder, and a row without a name tries each of kSystemLibraries there. Never from
// the program's folder: a DLL put beside the program would run inside it. Without the system
// folder (it could not be read) the names go to the system's own search, which the program has
// limited to that folder (platform/SystemLibraries.h).
// Paths are UTF-16: the system folder may lie under a folder named in any script; library names are
// ASCII.
std::vector<std::wstring> LibraryCandidates(std::string_view library, std::wstring_view systemDirectory);

// The message of the fatal error report for an export that cannot be bound.
std::string MissingExportMessage(std::string_view library, std::string_view exportName);

}  // namespace ravkit::base
