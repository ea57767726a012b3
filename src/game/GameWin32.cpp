// The Win32 side of the attachment and the watch: the process snapshot through the binding
// table, OpenProcess, the restart notice (SystemGameHost.h).
#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"
#include "game/GameMonitor.h"
#include "game/GameOpen.h"
#include "game/GameProcesses.h"
#include "game/ProcessSnapshot.h"
#include "game/SystemGameHost.h"

namespace ravkit::game {

namespace {

using base::Api;
using base::CallApi;

// The wide record: the name as the system holds it, whatever the system's code page.
static_assert(sizeof(PROCESSENTRY32W) == 556, "the wide snapshot record is 556 bytes");

// Both the watch and the process list read only the process records, so the snapshot holds only
// those: the threads, heaps and modules of every process would cost most of the watch's time and
// change nothing it sees.
constexpr uint32_t kSnapProcess = 0x02;  // TH32CS_SNAPPROCESS
constexpr uint32_t kNoSnapshot = 0xFFFFFFFF;  // INVALID_HANDLE_VALUE as the binding table returns it

// One system snapshot, walked and closed through the binding table (Process32FirstW, Process32NextW,
// CloseHandle).
class SystemSnapshot final : public ProcessSnapshot {
 public:
  explicit SystemSnapshot(uint32_t flags) : handle_(CallApi(Api::CreateToolhelp32Snapshot, flags, 0)) {
    record_.dwSize = sizeof record_;
  }
  SystemSnapshot(const SystemSnapshot&) = delete;
  SystemSnapshot& operator=(const SystemSnapshot&) = delete;
  // A snapshot that was not made (INVALID_HANDLE_VALUE) makes the walk find nothing.
  ~SystemSnapshot() override {
    if (handle_ != kNoSnapshot) (void)CallApi(Api::CloseHandle, handle_);
  }

  bool First(ProcessEntry& entry) override { return Deliver(CallApi(Api::Process32FirstW, handle_, &record_), entry); }
  bool Next(ProcessEntry& entry) override { return Deliver(CallApi(Api::Process32NextW, handle_, &record_), entry); }

 private:
  bool Deliver(uint32_t result, ProcessEntry& entry) {
    if (result == 0) return false;
    entry.processId = record_.th32ProcessID;
    static_assert(sizeof entry.exeFile == sizeof record_.szExeFile);
    std::memcpy(entry.exeFile, record_.szExeFile, sizeof entry.exeFile);
    return true;
  }

  uint32_t handle_;
  PROCESSENTRY32W record_{};
};

}  // namespace

std::vector<ProcessRecord> TakeProcessList() {
  SystemSnapshot snapshot(kSnapProcess);
  return CollectProcessList(snapshot);
}

bool IsProcessRunning(std::wstring_view name, bool caseSensitive) {
  SystemSnapshot snapshot(kSnapProcess);
  return AnyProcessNamed(snapshot, name, caseSensitive);
}

std::vector<ProcessRecord> SystemGameHost::TakeProcessList() { return game::TakeProcessList(); }

bool SystemGameHost::IsProcessRunning(std::wstring_view name, bool caseSensitive) {
  return game::IsProcessRunning(name, caseSensitive);
}

bool SystemGameHost::IsStillRunning(uint32_t processHandle) {
  if (processHandle == 0) return false;
  return ::WaitForSingleObject(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(processHandle)), 0) == WAIT_TIMEOUT;
}

uint32_t SystemGameHost::OpenProcess(uint32_t processId) { return OpenGameProcess(processId); }

void SystemGameHost::ShowRestartNotice() {
  base::ShowMessage(text::kGameRestarted, text::kGameNoticeTitle, MB_OK | MB_ICONEXCLAMATION);
}

void SystemGameHost::ShowNoAccessNotice() {
  base::ShowMessage(text::kGameNoAccess, text::kGameNoticeTitle, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace ravkit::game
