#include "updater/ProgramWatch.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "install/Win32TreeFileSystem.h"
#include "platform/OwnPathRules.h"
#include "platform/Win32Handles.h"

namespace ravkit::updater {
namespace {

// The path as the system names it: "..", short names and letter case resolved, so that two
// spellings of one file compare equal. Wide all the way: a name in any script is compared whole.
std::wstring SystemPath(const std::wstring& path) {
  const auto full = platform::ReadGrowing<wchar_t>([&](wchar_t* buffer, std::size_t capacity) {
    return static_cast<std::size_t>(::GetFullPathNameW(path.c_str(), static_cast<DWORD>(capacity), buffer, nullptr));
  });
  if (!full) return {};
  const auto longPath = platform::ReadGrowing<wchar_t>([&](wchar_t* buffer, std::size_t capacity) {
    return static_cast<std::size_t>(::GetLongPathNameW(full->c_str(), buffer, static_cast<DWORD>(capacity)));
  });
  return longPath ? *longPath : *full;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Handles (to wait on) of the other processes that run the executable at programPath.
std::vector<KernelHandle> ProcessesRunning(const std::wstring& programPath) {
  std::vector<KernelHandle> found;
  const std::wstring wanted = SystemPath(programPath);
  if (wanted.empty()) return found;
  FileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return found;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = ::GetCurrentProcessId();
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self || entry.th32ProcessID == 0) continue;
    KernelHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process) continue;
    const auto image = platform::ReadGrowing<wchar_t>([&](wchar_t* buffer, std::size_t capacity) {
      DWORD size = static_cast<DWORD>(capacity);
      // On success the length without the zero; a buffer too small fails: read again, larger.
      if (::QueryFullProcessImageNameW(process, 0, buffer, &size)) return static_cast<std::size_t>(size);
      return ::GetLastError() == ERROR_INSUFFICIENT_BUFFER ? capacity : std::size_t{0};
    });
    if (image && SamePath(SystemPath(*image), wanted)) found.push_back(std::move(process));
  }
  return found;
}

}  // namespace

bool ProgramRuns(const std::wstring& programPath) { return !ProcessesRunning(programPath).empty(); }

bool WaitForProgramToEnd(const std::wstring& programPath, unsigned long timeoutMs, void* cancel) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    std::vector<KernelHandle> running = ProcessesRunning(programPath);
    if (running.empty()) return true;
    const DWORD waited = ::GetTickCount() - start;
    if (waited >= timeoutMs) return false;
    // Any one ending ends the wait, and the next look sees who is left.
    std::vector<HANDLE> handles;
    for (const KernelHandle& process : running) {
      if (handles.size() == MAXIMUM_WAIT_OBJECTS - 1) break;
      handles.push_back(process.Get());
    }
    if (install::WaitOrCancel(handles.data(), static_cast<DWORD>(handles.size()), timeoutMs - waited, cancel) ==
        install::WaitEnd::Cancelled) {
      return false;
    }
  }
}

}  // namespace ravkit::updater
