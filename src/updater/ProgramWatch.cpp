#include "updater/ProgramWatch.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "install/Win32TreeFileSystem.h"
#include "platform/Win32Handles.h"

namespace ravkit::updater {
namespace {

// The path as the system names it: "..", short names and letter case resolved, in UTF-16, so
// that two spellings of one file compare equal.
std::wstring SystemPath(const std::string& path) {
  char full[MAX_PATH * 2] = {};
  if (!::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr)) return {};
  char longPath[MAX_PATH * 2] = {};
  const char* chosen = ::GetLongPathNameA(full, longPath, sizeof longPath) ? longPath : full;
  wchar_t wide[MAX_PATH * 2] = {};
  if (!::MultiByteToWideChar(CP_ACP, 0, chosen, -1, wide, MAX_PATH * 2)) return {};
  return wide;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Handles (to wait on) of the other processes that run the executable at programPath.
std::vector<KernelHandle> ProcessesRunning(const std::string& programPath) {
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
    wchar_t image[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process, 0, image, &size)) continue;
    char narrow[MAX_PATH * 4] = {};
    if (!::WideCharToMultiByte(CP_ACP, 0, image, -1, narrow, sizeof narrow, nullptr, nullptr)) continue;
    if (SamePath(SystemPath(narrow), wanted)) found.push_back(std::move(process));
  }
  return found;
}

}  // namespace

bool ProgramRuns(const std::string& programPath) { return !ProcessesRunning(programPath).empty(); }

bool WaitForProgramToEnd(const std::string& programPath, unsigned long timeoutMs, void* cancel) {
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
