#include "update/UpdateCheck.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/ProgramVersion.h"
#include "base/Texts.h"
#include "platform/ProcessStart.h"
#include "platform/Win32Handles.h"
#include "update/CodePage.h"
#include "update/ManifestDocument.h"
#include "update/ManifestFetch.h"
#include "update/UpdateHost.h"
#include "update/UpdateOffer.h"
#include "update/UpdateServer.h"
#include "update/UpdaterImage.h"

namespace ravkit::update {

namespace {

constexpr uint32_t kPromptStyle = MB_OKCANCEL | MB_ICONINFORMATION;  // 0x41, made task-modal
constexpr uint32_t kUnreachableTimeoutMs = 3000;
constexpr UINT kNoNewVersionMs = 3000;
constexpr DWORD kUpdaterReadyMs = 1000;

// The notice "未接通升级服务器" closes itself after 3 s through MessageBoxTimeoutA. Wine's version of
// that function shows the box but ignores the time-out, so a thread timer closes the box as well
// when the system has not done so by then. The timer runs inside the box's own message loop, or
// inside the loop of a later box: the notice leaves the main window enabled, so a second check
// can open a second notice while the first is up. Each timer therefore remembers its own box,
// caught by a thread hook as the box is created, and closes that box only.
struct NoticeTimer {
  UINT_PTR timer = 0;
  HWND box = nullptr;
};
NoticeTimer g_notices[8];  // one per open notice; checks nest only as deep as a user clicks
HHOOK g_catchHook = nullptr;
NoticeTimer* g_catching = nullptr;

NoticeTimer* NoticeOf(UINT_PTR timer) {
  for (NoticeTimer& n : g_notices)
    if (n.timer == timer) return &n;
  return nullptr;
}

void StopCatching() {
  if (g_catchHook != nullptr) ::UnhookWindowsHookEx(g_catchHook);
  g_catchHook = nullptr;
  g_catching = nullptr;
}

// The first dialog window this thread creates after the hook is set is the notice box.
LRESULT CALLBACK CatchNoticeBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && g_catching != nullptr) {
    HWND window = reinterpret_cast<HWND>(wParam);
    char className[16] = {};
    ::GetClassNameA(window, className, sizeof className);
    if (std::string_view(className) == "#32770") {
      g_catching->box = window;
      g_catching = nullptr;
      StopCatching();
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

void CALLBACK OnNoticeTimeout(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  NoticeTimer* notice = NoticeOf(timer);
  if (notice == nullptr) return;
  if (notice->box != nullptr && ::IsWindow(notice->box)) ::EndDialog(notice->box, IDOK);
  notice->timer = 0;
  notice->box = nullptr;
}

void ShowServerUnreachable() {
  NoticeTimer* notice = NoticeOf(0);
  if (notice != nullptr) {
    notice->timer = ::SetTimer(nullptr, 0, kUnreachableTimeoutMs, OnNoticeTimeout);
    notice->box = nullptr;
    g_catching = notice;
    g_catchHook = ::SetWindowsHookExA(WH_CBT, CatchNoticeBox, nullptr, ::GetCurrentThreadId());
  }
  (void)base::CallApi(base::Api::MessageBoxTimeoutA, 0, text::kServerUnreachable, text::kNoticeTitle, 0, 0,
                          kUnreachableTimeoutMs);
  StopCatching();  // a box that could not be shown was never caught
  if (notice != nullptr) {
    if (notice->timer != 0) ::KillTimer(nullptr, notice->timer);
    notice->timer = 0;
    notice->box = nullptr;
  }
}

// The system's own words for an error code, in the program's code page, without the line break
// the system puts at the end.
std::string SystemMessage(DWORD error) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
  std::string message = length != 0 && buffer != nullptr ? std::string(buffer, length) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = text::kErrorCodePrefix + std::to_string(error);
  return message;
}

// Starts the Updater and ends the program. When it cannot start (the file blocked or removed by a
// protection program, elevation refused), the program says why and keeps running: ending it then
// would look like a crash and leave the user with no program at all.
void LaunchUpdater(std::string commandLine) {
  if (const uint32_t error = platform::StartProgram("", std::move(commandLine), kUpdaterReadyMs); error != 0) {
    const std::string message = text::kUpdaterNotStarted + SystemMessage(error);
    base::ShowMessage(message.c_str(), text::kNoticeTitle, MB_OK | MB_ICONERROR);
    return;
  }
  base::EndProgram(0);
}

// The fetch runs on a thread of its own, so that the window keeps painting, the locks keep their
// period and the keys answer while the server takes its time. The thread only fetches; everything
// the user sees (the boxes, the titles, the Updater's start) stays on the window's thread, which
// looks for the result a few times a second. The job is shared: a check that gave up at its
// deadline leaves the thread to finish on its own.
struct FetchJob {
  ServerAddress server;
  std::string path;
  ManifestReply reply;
  std::atomic<bool> done{false};
};

constexpr UINT kResultPollMs = 100;

std::shared_ptr<FetchJob> g_job;  // the running check's fetch; empty when no check runs
DWORD g_checkStarted = 0;
UINT_PTR g_pollTimer = 0;
bool g_checkRunning = false;  // from the click until the title reads "Ravkit" again
WindowControls* g_window = nullptr;  // the window whose title the check sets

DWORD WINAPI FetchThread(LPVOID parameter) {
  auto* held = static_cast<std::shared_ptr<FetchJob>*>(parameter);
  std::shared_ptr<FetchJob> job = std::move(*held);
  delete held;
  job->reply = FetchManifest(job->server, job->path);
  job->done.store(true, std::memory_order_release);
  return 0;
}

void EndCheck() {
  g_window->SetTitle(text::kWindowTitle);
  g_checkRunning = false;
}

void StopPolling() {
  if (g_pollTimer != 0) ::KillTimer(nullptr, g_pollTimer);
  g_pollTimer = 0;
}

void CALLBACK OnNoNewVersionShown(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  EndCheck();
}

// The fetch is over once the notice shows: the notice leaves the main window enabled, and a check
// started from it meanwhile runs as any other. The title goes back to "Ravkit" when the notice
// closes, unless such a check is running by then.
void ServerUnreachable() {
  g_checkRunning = false;
  ShowServerUnreachable();
  if (!g_checkRunning) g_window->SetTitle(text::kWindowTitle);
}

// What the reply says, on the window's thread.
void OnReply(ManifestReply& reply) {
  if (!reply.reached || (reply.body.empty() && !reply.tooLarge)) {
    ServerUnreachable();
    return;
  }
  std::string& body = reply.body;  // a reply too long to be a manifest arrives empty: version 0
  body.resize(body.find('\0') == std::string::npos ? body.size() : body.find('\0'));
  ManifestDocument manifest;
  (void)manifest.Load(body);  // a broken document reads as empty: version 0

  const std::optional<UpdateOffer> offer =
      EvaluateManifest(manifest, ProgramVersion, base::ProgramDirectory(), SystemConversions());
  if (!offer) {
    // Shown for its time by a timer, not a sleep: the window goes on answering meanwhile.
    g_window->SetTitle(text::kTitleNoNewVersion);
    if (::SetTimer(nullptr, 0, kNoNewVersionMs, OnNoNewVersionShown) == 0) EndCheck();
    return;
  }
  if (base::ShowMessage(offer->prompt.c_str(), text::kUpdatePromptTitle, kPromptStyle) == IDOK) {
    // Only the Updater this program carries is started. The file was made so when the check
    // began; it is made so again now, as the prompt may have been open for a long time. One that
    // cannot be (in use by another program) is not started: it may be an older Updater, or one
    // changed by anyone.
    // Held open against writers from the comparison until the system has started it.
    if (const FileHandle updater = HoldUpdaterFile(base::ProgramDirectory()); updater.Valid()) {
      LaunchUpdater(offer->commandLine);
    } else {
      base::ShowMessage(text::kUpdaterNotReplaced, text::kNoticeTitle, MB_OK | MB_ICONERROR);
    }
  }
  EndCheck();
}

void CALLBACK OnPollResult(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_job) {
    StopPolling();
    return;
  }
  const bool done = g_job->done.load(std::memory_order_acquire);
  if (!done && ::GetTickCount() - g_checkStarted <= kManifestDeadlineMs) return;
  // Stopped before any box opens: its message loop must not deliver this tick again.
  StopPolling();
  std::shared_ptr<FetchJob> job = std::move(g_job);
  if (!done) {
    ServerUnreachable();  // the thread finishes on its own and its reply is dropped
    return;
  }
  OnReply(job->reply);
}

}  // namespace

void CheckForUpdate(WindowControls& controls) {
  // One check at a time: a second click while one runs does nothing.
  if (g_checkRunning) return;
  // Every file of an update (the Updater, its work folder, the install) lies in a folder built from
  // the program's own: from a path not read whole it would land in another folder.
  if (!base::ProgramPathIsWhole()) {
    base::ShowMessage(text::kUpdatePathUnreadable, text::kNoticeTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  g_window = &controls;
  g_checkRunning = true;
  g_window->SetTitle(text::kTitleChecking);
  (void)EnsureUpdaterFile(base::ProgramDirectory());  // checked again before the Updater starts

  auto job = std::make_shared<FetchJob>();
  job->server = SplitHostPort(UpdateHost());
  job->path = ManifestRequestPath();
  auto* handOver = new std::shared_ptr<FetchJob>(job);
  HANDLE thread = ::CreateThread(nullptr, 0, FetchThread, handOver, 0, nullptr);
  if (thread == nullptr) {
    delete handOver;
    ServerUnreachable();
    return;
  }
  ::CloseHandle(thread);
  g_job = std::move(job);
  g_checkStarted = ::GetTickCount();
  g_pollTimer = ::SetTimer(nullptr, 0, kResultPollMs, OnPollResult);
  if (g_pollTimer == 0) {
    g_job.reset();
    ServerUnreachable();
  }
}

void StopCheck() {
  StopPolling();
  g_job.reset();
}

}  // namespace ravkit::update
