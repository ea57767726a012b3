// Commands on files: holding one, opening one for writing, its short name and its attributes.
#include <windows.h>

#include <string>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"

namespace probe {

// Opens a file for reading with no sharing at all, as a program that keeps its file to itself does,
// says so, and holds it until the time is up or the probe is ended. Nobody else can open, replace,
// rename or delete the file meanwhile.
int CmdHold(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"hold PATH MS [--when-made]");
  const auto open = [&] {
    return ::CreateFileW(a.positional[0].c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  };
  HANDLE file = open();
  // --when-made: a file that is not there yet is held the moment it is made (looked for every
  // millisecond or so), for MS from then.
  if (a.Has(L"--when-made")) {
    Emit(Json().Str("watching", a.positional[0]));
    while (file == INVALID_HANDLE_VALUE) {
      ::Sleep(1);
      file = open();
    }
  }
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot-open", a.positional[0]);
  Emit(Json().Str("held", a.positional[0]));
  ::Sleep(static_cast<DWORD>(ToInt(a.positional[1], 10)));
  ::CloseHandle(file);
  return 0;
}

// Opens an existing file for writing, letting every other program read, write and delete it
// meanwhile, as a program that changes a file someone else has open would: {"writable": PATH}, or
// the error "cannot-open" with the system's error code when another handle keeps writers out.
int CmdOpenForWriting(const Args& a) {
  if (a.positional.empty()) return Usage(L"open-for-writing PATH");
  HANDLE file = ::CreateFileW(a.positional[0].c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail("cannot-open", std::to_wstring(::GetLastError()));
  ::CloseHandle(file);
  Emit(Json().Str("writable", a.positional[0]));
  return 0;
}

// The short 8.3 name the file system gives an existing file or folder, beside its long name:
// {"long": ..., "short": ...} with the last components only.
int CmdShortName(const Args& a) {
  if (a.positional.empty()) return Usage(L"short-name PATH");
  wchar_t shortPath[MAX_PATH * 2] = {};
  if (!::GetShortPathNameW(a.positional[0].c_str(), shortPath, MAX_PATH * 2)) return Fail("no-short-name", a.positional[0]);
  const std::wstring full = shortPath;
  const std::wstring& given = a.positional[0];
  Emit(Json().Str("long", given.substr(given.find_last_of(L"\\") + 1)).Str("short", full.substr(full.find_last_of(L"\\") + 1)));
  return 0;
}

// The attributes the system reports for an existing file or folder: {"attributes": N}.
int CmdAttributes(const Args& a) {
  if (a.positional.empty()) return Usage(L"attributes PATH");
  const DWORD attributes = ::GetFileAttributesW(a.positional[0].c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail("no-attributes", std::to_wstring(::GetLastError()));
  Emit(Json().Int("attributes", attributes));
  return 0;
}

// The handles a process holds in the system's handle table (NtQuerySystemInformation,
// SystemHandleInformation), or -1 when that table cannot be read. Wine's GetProcessHandleCount
// always answers 0, while its system handle table is kept by the server and is exact.

}  // namespace probe
