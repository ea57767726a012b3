#include "ui/MainWindow.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <array>
#include <string>

#include "base/Texts.h"
#include "platform/SystemLibraries.h"
#include "base/WideText.h"
#include "ui/BoxKeys.h"
#include "ui/MainWindowLayout.h"
#include "ui/TimerRule.h"
#include "update/UpdateCheck.h"

namespace ravkit::ui {

namespace {

constexpr wchar_t kClassName[] = L"RavkitMainWindow";

// The four global keys. One that another program holds is skipped without a word; the others work.
void RegisterHotkeys(HWND hwnd) {
  for (const ChildRow& row : kChildRows)
    if (row.kind == ChildKind::CheckBox)
      (void)::RegisterHotKey(hwnd, row.id, kBoxKeyModifiers | kModNoRepeat, row.virtualKey);
}

void UnregisterHotkeys(HWND hwnd) {
  for (const ChildRow& row : kChildRows)
    if (row.kind == ChildKind::CheckBox) ::UnregisterHotKey(hwnd, row.id);
}

// A tooltip on each check box names its key; the window's layout stays as it is.
void AddKeyTooltips(HWND hwnd, HINSTANCE instance) {
  if (!platform::InitCommonControls6(ICC_BAR_CLASSES)) return;
  HWND tips = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance,
                                nullptr);
  if (tips == nullptr) return;
  for (const ChildRow& row : kChildRows) {
    if (row.kind != ChildKind::CheckBox) continue;
    // The tooltip keeps a copy of its text.
    std::wstring tip = base::Wide(row.tooltip);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(hwnd, row.id));
    tool.lpszText = tip.data();
    ::SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

}  // namespace

void MainWindow::OnTimer(Timer timer) {
  switch (timer) {
    case Timer::Watch: parts_.game.OnWatchTimer(controls_); break;
    case Timer::Compare: parts_.game.OnCompareTimer(controls_); break;
    case Timer::About: about_.OnTimer(); break;
    case Timer::Money:
    case Timer::Power: parts_.features.OnLockTimer(timer); break;
  }
}

void MainWindow::OnMenuCommand(int command) {
  if (command == kCommandCheckUpdate) parts_.check.Start(controls_, controls_.window);
  if (command == kCommandAbout) about_.Show();
}

void MainWindow::OnHotkey(int id) {
  // While the input dialog is open it decides what its lock holds: the keys do nothing meanwhile.
  // Every other box (the restart notice above all, which comes up while the player is in the game)
  // leaves them working. Heard, not seen: the game keeps the screen. No sound device, no sound;
  // nothing else changes. SND_ASYNC plays from the caller's memory after the call has returned, so
  // the waves are static buffers that live as long as the program (KeyTone).
  if (const std::vector<uint8_t>* tone = PressBoxKey(id, numberInput_.Open(), parts_.features, parts_.game, controls_)) {
    (void)::PlaySoundW(reinterpret_cast<LPCWSTR>(tone->data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
  }
}

void MainWindow::ShowContextMenu() {
  // The hidden top item "菜单" holds the pop-up; it is never shown as a menu bar.
  HMENU tree = ::CreateMenu();
  HMENU popup = ::CreatePopupMenu();
  HMENU upgrade = ::CreatePopupMenu();
  using base::WideText;
  ::AppendMenuW(upgrade, MF_STRING, kCommandCheckUpdate, WideText(text::kMenuCheckUpdate));
  ::AppendMenuW(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(upgrade), WideText(text::kMenuUpgrade));
  ::AppendMenuW(popup, MF_STRING, kCommandAbout, WideText(text::kMenuAbout));
  ::AppendMenuW(tree, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), WideText(text::kMenuTop));

  POINT pointer{};
  ::GetCursorPos(&pointer);
  const int chosen = static_cast<int>(::TrackPopupMenu(
      ::GetSubMenu(tree, 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      pointer.x + kPopupOffset, pointer.y + kPopupOffset, 0, controls_.window, nullptr));
  ::DestroyMenu(tree);
  OnMenuCommand(chosen);
}

// The window object rides in the window's user data from its first message on.
LRESULT CALLBACK MainWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->controls_.window = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(hwnd, message, wParam, lParam);
}

// `hwnd` rather than controls_.window, which is cleared at WM_DESTROY: the messages after it
// (WM_NCDESTROY) still need the window's default handling.
LRESULT MainWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      for (const TimerRow& row : kTimerRows) {
        if (static_cast<WPARAM>(row.id) == wParam) {
          OnTimer(row.timer);
          return 0;
        }
      }
      if (parts_.check.OnTimer(wParam)) return 0;
      break;
    case update::kCheckAnsweredMessage:
      parts_.check.OnAnswered(wParam);
      return 0;
    case update::kUpdaterStartedMessage:
      ::DestroyWindow(hwnd);  // the Updater waits for this program to end
      return 0;
    case WM_COMMAND:
      if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
        for (const ChildRow& row : kChildRows) {
          if (row.kind == ChildKind::CheckBox && row.id == LOWORD(wParam)) {
            parts_.features.OnBoxClick(row.box, controls_, numberInput_);
            return 0;
          }
        }
      } else if (lParam == 0 && LOWORD(wParam) == IDCANCEL) {
        // Esc closes the window, as the close button does.
        ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
        return 0;
      }
      return 0;
    case WM_HOTKEY:
      OnHotkey(static_cast<int>(wParam));
      return 0;
    case WM_RBUTTONDOWN:
      ShowContextMenu();
      return 0;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, controls_.ColorOfChild(reinterpret_cast<HWND>(lParam)));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DESTROY:
      UnregisterHotkeys(hwnd);
      controls_.window = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MainWindow::CreateChild(const ChildRow& entry, HINSTANCE instance, HFONT font) {
  const wchar_t* windowClass = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (entry.kind == ChildKind::CheckBox) {
    windowClass = L"BUTTON";
    style |= BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER | BS_MULTILINE | WS_TABSTOP;
  } else {
    // SS_NOTIFY: a right click on a label belongs to the label and opens no pop-up.
    style |= SS_NOTIFY | (entry.label == Label::Status ? SS_CENTER : SS_LEFT);
  }
  HWND child = ::CreateWindowExW(0, windowClass, base::WideText(entry.caption), style, entry.place.left, entry.place.top,
                                 entry.place.width, entry.place.height, controls_.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
  if (child != nullptr) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

bool MainWindow::Create(HINSTANCE instance) {
  HICON icon = ::LoadIconW(instance, L"DEFAULT_ICON");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  if (::RegisterClassExW(&wc) == 0) return false;

  const int left = CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), kMainWindowWidth);
  const int top = CentredOrigin(::GetSystemMetrics(SM_CYSCREEN), kMainWindowHeight);
  HWND hwnd = ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, base::WideText(text::kWindowTitle),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                                kMainWindowWidth, kMainWindowHeight, nullptr, nullptr, instance, this);
  if (hwnd == nullptr) return false;

  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ChildRow& entry : kChildRows) {
    if (CreateChild(entry, instance, font) == nullptr) return false;
  }
  return true;
}

void MainWindow::Show(HINSTANCE instance) {
  HWND hwnd = controls_.window;
  // Before the window shows: once it is on the screen, its thread answers the user at once.
  AddKeyTooltips(hwnd, instance);
  RegisterHotkeys(hwnd);
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::UpdateWindow(hwnd);
}

int MainWindow::RunMessageLoop() {
  MSG msg{};
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Tab between the check boxes, Esc to close.
    if (controls_.window != nullptr && ::IsDialogMessageW(controls_.window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

void MainWindow::StopEvents() {
  parts_.check.Stop();
  if (controls_.window == nullptr) return;
  for (const TimerRow& row : kTimerRows) controls_.SetTimerInterval(row.timer, 0);
  UnregisterHotkeys(controls_.window);
}

void MainWindow::Destroy() {
  if (controls_.window != nullptr) ::DestroyWindow(controls_.window);
}

}  // namespace ravkit::ui
