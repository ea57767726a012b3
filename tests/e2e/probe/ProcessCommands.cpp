// Commands about processes: the list, ending one, its memory and its handles.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"
#include <tlhelp32.h>

namespace probe {

namespace {

// Each command checks its arguments, opens the target with just the rights its calls need, closes
// the handle and then prints one JSON line through Emit, or returns the code of Usage or Fail. The
// process list and the lookup by name both walk a fresh toolhelp snapshot, so a pid is only as
// current as that moment. The memory commands accept a pid or an executable name, while ending a
// process and counting its handles take a pid alone. No state is kept between commands.
struct ProcessEntry { DWORD pid; DWORD parent; std::wstring name; };

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> out;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W e{};
  // Process32FirstW fails unless dwSize holds the structure's size beforehand.
  e.dwSize = sizeof e;
  for (BOOL ok = ::Process32FirstW(snap, &e); ok; ok = ::Process32NextW(snap, &e))
    out.push_back({e.th32ProcessID, e.th32ParentProcessID, e.szExeFile});
  ::CloseHandle(snap);
  return out;
}

// A decimal process id, or the first process with that executable name.
std::optional<DWORD> ProcessOf(const std::wstring& which) {
  // Digits alone are taken as a pid without checking that it exists; the later OpenProcess finds
  // that out. So "1234" is a pid, while "7z.exe" is looked up by name.
  if (!which.empty() && which.find_first_not_of(L"0123456789") == std::wstring::npos) return static_cast<DWORD>(ToInt(which, 10));
  // The comparison ignores case, and among several processes of one name the first in snapshot
  // order wins.
  for (const ProcessEntry& p : Processes())
    if (::lstrcmpiW(p.name.c_str(), which.c_str()) == 0) return p.pid;
  return std::nullopt;
}

std::wstring HexOf(const unsigned char* data, std::size_t n) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  for (std::size_t i = 0; i < n; ++i) {
    // High half first: 0x3c gives 3 and then 12, written "3c".
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

}  // namespace

int CmdProcesses(const Args&) {
  const DWORD self = ::GetCurrentProcessId();
  for (const ProcessEntry& p : Processes()) {
    // The probe leaves itself out, so a caller sees only the other processes.
    if (p.pid == self) continue;
    Emit(Json().Int("pid", p.pid).Int("parent", p.parent).Str("name", p.name));
  }
  return 0;
}

// A refused termination is still reported with exit code 0, as "terminated": false; only a process
// that cannot be opened counts as a failure.
int CmdKill(const Args& a) {
  if (a.positional.empty()) return Usage(L"kill PID [EXITCODE]");
  const DWORD pid = static_cast<DWORD>(ToInt(a.positional[0], 10));
  const UINT code = a.positional.size() > 1 ? static_cast<UINT>(ToInt(a.positional[1], 10)) : 1;
  // SYNCHRONIZE is for the wait below: TerminateProcess only starts the ending, and the wait gives
  // it up to five seconds before the line is printed.
  HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return Fail("no-process");
  const bool ok = ::TerminateProcess(h, code) != FALSE;
  ::WaitForSingleObject(h, 5000);
  ::CloseHandle(h);
  Emit(Json().Int("pid", pid).Bool("terminated", ok));
  return 0;
}

int CmdReadMem(const Args& a) {
  if (a.positional.size() < 3) return Usage(L"read-mem PID|NAME ADDR LEN");
  const auto pid = ProcessOf(a.positional[0]);
  if (!pid) return Fail("no-process", a.positional[0]);
  // The address is read as hexadecimal, the length as decimal.
  const uintptr_t address = static_cast<uintptr_t>(ToInt(a.positional[1], 16));
  const std::size_t length = static_cast<std::size_t>(ToInt(a.positional[2], 10));
  HANDLE h = ::OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, *pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  std::vector<unsigned char> data(length);
  SIZE_T got = 0;
  const bool ok = ::ReadProcessMemory(h, reinterpret_cast<LPCVOID>(address), data.data(), length, &got) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("read-failed");
  Emit(Json().Int("pid", *pid).Int("addr", static_cast<long long>(address)).Str("hex", HexOf(data.data(), got)));
  return 0;
}

int CmdWriteMem(const Args& a) {
  if (a.positional.size() < 3) return Usage(L"write-mem PID|NAME ADDR HEX");
  const auto pid = ProcessOf(a.positional[0]);
  if (!pid) return Fail("no-process", a.positional[0]);
  const uintptr_t address = static_cast<uintptr_t>(ToInt(a.positional[1], 16));
  const std::wstring& hex = a.positional[2];
  std::vector<unsigned char> data;
  // Takes the digits in pairs, so "0aff" becomes the bytes 0x0a and 0xff; a last digit without a
  // partner is left out.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    data.push_back(static_cast<unsigned char>(ToInt(hex.substr(i, 2), 16)));
  // WriteProcessMemory needs both the write and the operation right on the target.
  HANDLE h = ::OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE, *pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  SIZE_T put = 0;
  const bool ok = ::WriteProcessMemory(h, reinterpret_cast<LPVOID>(address), data.data(), data.size(), &put) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("write-failed");
  Emit(Json().Int("pid", *pid).Int("written", static_cast<long long>(put)));
  return 0;
}

// The handles a process holds in the system's handle table (NtQuerySystemInformation,
// SystemHandleInformation), or -1 when that table cannot be read. Wine's GetProcessHandleCount
// always answers 0, while its system handle table is kept by the server and is exact.
long long SystemHandleCount(DWORD pid) {
  // Overlaid directly on the returned buffer, so field order, sizes and padding decide where each
  // next entry is read.
  struct Entry { ULONG ownerPid; BYTE objectType; BYTE flags; USHORT value; PVOID object; ULONG access; };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kLengthMismatch) {
      // Grows to the larger of the reported need plus some slack and twice the old size, as the
      // table can grow between calls. From 65536 bytes, a need of 100000 gives 131072, and a need
      // of 200000 gives 204096.
      buffer.resize(needed + 4096 > buffer.size() * 2 ? needed + 4096 : buffer.size() * 2);
      continue;
    }
    if (status != 0) return -1;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    // The entries hold pointers and are aligned for them: they start at byte 8 in a 64-bit build
    // and at byte 4 in a 32-bit one, though the count itself takes four bytes.
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
    long long mine = 0;
    for (ULONG i = 0; i < count; ++i) mine += entries[i].ownerPid == pid;
    return mine;
  }
  return -1;
}

// The number of handles a process holds: GetProcessHandleCount, and the count of its entries in
// the system handle table (the one to read under Wine), for watching leaks over time.
int CmdHandles(const Args& a) {
  if (a.positional.empty()) return Usage(L"handles PID");
  const DWORD pid = static_cast<DWORD>(ToInt(a.positional[0], 10));
  HANDLE h = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  DWORD count = 0;
  const bool ok = ::GetProcessHandleCount(h, &count) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("query-failed", a.positional[0]);
  // An unreadable system table shows as -1 in system_handles and does not fail the command.
  Emit(Json().Int("pid", pid).Int("handles", count).Int("system_handles", SystemHandleCount(pid)));
  return 0;
}

// Whether a window's thread still handles messages: WM_NULL, given up after 2000 ms or at once
// when the system already considers the thread hung.

}  // namespace probe
