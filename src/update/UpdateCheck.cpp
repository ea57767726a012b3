// The update check: the menu item "检测升级".
#include <windows.h>

#include <string>
#include <string_view>

#include "app/Program.h"
#include "common/Operations.h"
#include "common/Texts.h"
#include "platform/ApiBindingTable.h"
#include "platform/Win32Handles.h"
#include "ui/MainWindow.h"
#include "ui/ProgramVersion.h"
#include "update/CodePage.h"
#include "update/ManifestDocument.h"
#include "update/ManifestFetch.h"
#include "update/UpdateHost.h"
#include "update/UpdateOffer.h"
#include "update/UpdateServer.h"
#include "update/UpdaterImage.h"

namespace ravkit::update {

namespace {

// Holds the tree of the last check until the next check or the end of the program.
ManifestDocument& Manifest() {
  static ManifestDocument document;
  return document;
}

constexpr uint32_t kPromptStyle = MB_OKCANCEL | MB_ICONINFORMATION;  // 0x41, made task-modal
constexpr uint32_t kUnreachableTimeoutMs = 3000;
constexpr DWORD kNoNewVersionMs = 3000;
constexpr DWORD kUpdaterReadyMs = 1000;

void ProcessPendingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // left for the main loop
      return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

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
  (void)platform::CallApi(platform::Api::MessageBoxTimeoutA, 0, text::kServerUnreachable, text::kNoticeTitle, 0, 0,
                          kUnreachableTimeoutMs);
  StopCatching();  // a box that could not be shown was never caught
  if (notice != nullptr) {
    if (notice->timer != 0) ::KillTimer(nullptr, notice->timer);
    notice->timer = 0;
    notice->box = nullptr;
  }
}

// Starts the Updater and ends the program, whether or not the Updater could start.
[[noreturn]] void LaunchUpdater(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    (void)::WaitForInputIdle(processHandle, kUpdaterReadyMs);
  }
  app::EndProgram(0);
}

}  // namespace

void CheckForUpdate() {
  ui::WindowControls& controls = ui::Controls();
  controls.SetTitle(text::kTitleChecking);
  EnsureUpdaterFile(app::ProgramDirectory());

  ManifestReply reply = FetchManifest(SplitHostPort(UpdateHost()), ManifestRequestPath());
  if (!reply.reached || (reply.body.empty() && !reply.tooLarge)) {
    ShowServerUnreachable();
    controls.SetTitle(text::kWindowTitle);
    return;
  }
  std::string& body = reply.body;  // a reply too long to be a manifest arrives empty: version 0
  body.resize(body.find('\0') == std::string::npos ? body.size() : body.find('\0'));
  (void)Manifest().Load(Utf8ToAnsi(body));  // a broken document reads as empty: version 0

  const std::optional<UpdateOffer> offer = EvaluateManifest(Manifest(), ui::ProgramVersion, app::ProgramDirectory());
  if (offer) {
    if (app::ShowMessage(offer->prompt.c_str(), text::kUpdatePromptTitle, kPromptStyle) == IDOK) {
      LaunchUpdater(offer->commandLine);
    }
    controls.SetTitle(text::kWindowTitle);
  } else {
    controls.SetTitle(text::kTitleNoNewVersion);
    ::Sleep(kNoNewVersionMs);
    controls.SetTitle(text::kWindowTitle);
  }
  ProcessPendingMessages();
}

void ReleaseManifestDocument() { Manifest().Reset(); }

}  // namespace ravkit::update
