// The update check: the menu item "检测升级".
#include <windows.h>

#include <string>
#include <string_view>

#include "app/Operations.h"
#include "app/Program.h"
#include "app/Texts.h"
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
// when the system has not done so by then. The timer runs inside the box's own message loop.
BOOL CALLBACK EndNoticeBox(HWND window, LPARAM) {
  char className[16] = {};
  char title[64] = {};
  ::GetClassNameA(window, className, sizeof className);
  ::GetWindowTextA(window, title, sizeof title);
  if (std::string_view(className) == "#32770" && std::string_view(title) == text::kNoticeTitle) {
    ::EndDialog(window, IDOK);
    return FALSE;
  }
  return TRUE;
}

void CALLBACK OnNoticeTimeout(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  ::EnumThreadWindows(::GetCurrentThreadId(), EndNoticeBox, 0);
}

void ShowServerUnreachable() {
  const UINT_PTR timer = ::SetTimer(nullptr, 0, kUnreachableTimeoutMs, OnNoticeTimeout);
  (void)platform::CallApi(platform::Api::MessageBoxTimeoutA, 0, text::kServerUnreachable, text::kNoticeTitle, 0, 0,
                          kUnreachableTimeoutMs);
  if (timer != 0) ::KillTimer(nullptr, timer);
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

  std::string body = FetchManifest(SplitHostPort(UpdateHost()), ManifestRequestPath());
  if (body.empty()) {
    ShowServerUnreachable();
    controls.SetTitle(text::kWindowTitle);
    return;
  }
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
