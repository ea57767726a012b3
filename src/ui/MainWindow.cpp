#include "ui/MainWindow.h"

#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include <array>
#include <string>

#include "base/Texts.h"
#include "ui/About.h"
#include "ui/InputDialog.h"
#include "ui/MainWindowLayout.h"
#include "ui/TimerRule.h"
#include "ui/ToneWave.h"
#include "update/UpdateCheck.h"

namespace ravkit::ui {

namespace {

constexpr char kClassName[] = "RavkitMainWindow";

class MainWindowControls final : public WindowControls {
 public:
  HWND window = nullptr;
  std::array<int32_t, 5> intervals{};
  std::array<COLORREF, 2> labelColors{kBlack, kBlack};

  HWND Child(int id) const { return ::GetDlgItem(window, id); }

  // The watch sets the status line on every tick, mostly to what it already shows: a caption or
  // colour that does not change is not set again, so the label is not redrawn for nothing.
  void SetLabelText(Label label, std::string_view text) override {
    HWND child = Child(IdOf(label));
    if (CaptionIs(child, text)) return;
    const std::string copy(text);
    ::SetWindowTextA(child, copy.c_str());
  }
  void SetLabelColor(Label label, uint32_t colorRef) override {
    COLORREF& current = labelColors[static_cast<std::size_t>(label)];
    if (current == colorRef) return;
    current = colorRef;
    ::InvalidateRect(Child(IdOf(label)), nullptr, TRUE);
  }
  bool IsChecked(CheckBox box) const override {
    return ::SendMessageA(Child(IdOf(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(CheckBox box, bool checked) override {
    ::SendMessageA(Child(IdOf(box)), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void SetTimerInterval(Timer timer, int32_t milliseconds) override {
    int32_t& current = intervals[static_cast<std::size_t>(timer)];
    const auto next = NextTimerInterval(current, milliseconds);
    if (!next) return;
    current = *next;
    ::KillTimer(window, IdOf(timer));
    if (*next > 0) ::SetTimer(window, IdOf(timer), static_cast<UINT>(*next), nullptr);
  }
  void SetTitle(std::string_view title) override {
    const std::string copy(title);
    ::SetWindowTextA(window, copy.c_str());
  }

  // Whether the label shows exactly `text`. The buffer has room for one more character, double-byte
  // included, and the terminating NUL, so a longer caption never reads back as `text`.
  static bool CaptionIs(HWND child, std::string_view text) {
    if (child == nullptr) return false;
    std::string shown(text.size() + 3, '\0');
    const int length = ::GetWindowTextA(child, shown.data(), static_cast<int>(shown.size()));
    return length == static_cast<int>(text.size()) && std::string_view(shown.data(), text.size()) == text;
  }

  COLORREF ColorOfChild(HWND child) const {
    const int id = ::GetDlgCtrlID(child);
    if (id == IdOf(Label::Version)) return labelColors[static_cast<std::size_t>(Label::Version)];
    if (id == IdOf(Label::Status)) return labelColors[static_cast<std::size_t>(Label::Status)];
    return kBlack;
  }
};

MainWindowControls g_controls;
DialogNumberInput g_numberInput;
// What the window runs, the program's own, handed in when the window is made.
game::Game* g_game = nullptr;
features::BoxFeatures* g_features = nullptr;
update::UpdateCheck* g_check = nullptr;

void OnTimer(Timer timer) {
  switch (timer) {
    case Timer::Watch: g_game->OnWatchTimer(g_controls); break;
    case Timer::Compare: g_game->OnCompareTimer(g_controls); break;
    case Timer::About: OnAboutTimer(); break;
    case Timer::Money:
    case Timer::Power: g_features->OnLockTimer(timer); break;
  }
}

void OnMenuCommand(int command) {
  if (command == kCommandCheckUpdate) g_check->Start(g_controls, g_controls.window);
  if (command == kCommandAbout) ShowAbout();
}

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

void OnHotkey(int id) {
  // While the input dialog is open it decides what its lock holds: the keys do nothing meanwhile.
  // Every other box (the restart notice above all, which comes up while the player is in the game)
  // leaves them working.
  if (InputDialogOpen()) return;
  for (const ChildRow& row : kChildRows) {
    if (row.kind != ChildKind::CheckBox || row.id != id) continue;
    const bool on = g_features->OnBoxKey(row.box, g_controls);
    // Heard, not seen: the game keeps the screen. With no game attached the key still does what
    // a click does, but nothing could be written, and the sound says so. No sound device, no
    // sound; nothing else changes. SND_ASYNC plays from the caller's memory after the call has
    // returned, so the waves are static buffers that live as long as the program (KeyTone).
    (void)::PlaySoundA(reinterpret_cast<LPCSTR>(KeyTone(on, g_game->Attached()).data()), nullptr,
                       SND_MEMORY | SND_ASYNC | SND_NODEFAULT);
  }
}

// A tooltip on each check box names its key; the window's layout stays as it is.
void AddKeyTooltips(HWND hwnd, HINSTANCE instance) {
  INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_BAR_CLASSES};
  if (!::InitCommonControlsEx(&classes)) return;
  HWND tips = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, instance,
                                nullptr);
  if (tips == nullptr) return;
  for (const ChildRow& row : kChildRows) {
    if (row.kind != ChildKind::CheckBox) continue;
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(::GetDlgItem(hwnd, row.id));
    tool.lpszText = const_cast<char*>(row.tooltip);
    ::SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void ShowContextMenu() {
  // The hidden top item "菜单" holds the pop-up; it is never shown as a menu bar.
  HMENU tree = ::CreateMenu();
  HMENU popup = ::CreatePopupMenu();
  HMENU upgrade = ::CreatePopupMenu();
  ::AppendMenuA(upgrade, MF_STRING, kCommandCheckUpdate, text::kMenuCheckUpdate);
  ::AppendMenuA(popup, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(upgrade), text::kMenuUpgrade);
  ::AppendMenuA(popup, MF_STRING, kCommandAbout, text::kMenuAbout);
  ::AppendMenuA(tree, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), text::kMenuTop);

  POINT pointer{};
  ::GetCursorPos(&pointer);
  const int chosen = static_cast<int>(::TrackPopupMenu(
      ::GetSubMenu(tree, 0), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      pointer.x + kPopupOffset, pointer.y + kPopupOffset, 0, g_controls.window, nullptr));
  ::DestroyMenu(tree);
  OnMenuCommand(chosen);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      for (const TimerRow& row : kTimerRows) {
        if (static_cast<WPARAM>(row.id) == wParam) {
          OnTimer(row.timer);
          return 0;
        }
      }
      if (g_check->OnTimer(wParam)) return 0;
      break;
    case update::kCheckAnsweredMessage:
      g_check->OnAnswered(wParam);
      return 0;
    case WM_COMMAND:
      if (lParam != 0 && HIWORD(wParam) == BN_CLICKED) {
        for (const ChildRow& row : kChildRows) {
          if (row.kind == ChildKind::CheckBox && row.id == LOWORD(wParam)) {
            g_features->OnBoxClick(row.box, g_controls, g_numberInput);
            return 0;
          }
        }
      } else if (lParam == 0 && LOWORD(wParam) == IDCANCEL) {
        // Esc closes the window, as the close button does.
        ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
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
      ::SetTextColor(dc, g_controls.ColorOfChild(reinterpret_cast<HWND>(lParam)));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DESTROY:
      UnregisterHotkeys(hwnd);
      g_controls.window = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND CreateChild(const ChildRow& entry, HINSTANCE instance, HFONT font) {
  const char* windowClass = "STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (entry.kind == ChildKind::CheckBox) {
    windowClass = "BUTTON";
    style |= BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER | BS_MULTILINE | WS_TABSTOP;
  } else {
    // SS_NOTIFY: a right click on a label belongs to the label and opens no pop-up.
    style |= SS_NOTIFY | (entry.label == Label::Status ? SS_CENTER : SS_LEFT);
  }
  HWND child = ::CreateWindowExA(0, windowClass, entry.caption, style, entry.place.left, entry.place.top,
                                 entry.place.width, entry.place.height, g_controls.window,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)), instance, nullptr);
  if (child != nullptr) ::SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

}  // namespace

WindowControls& Controls() { return g_controls; }
HWND MainWindowHandle() { return g_controls.window; }

bool CreateMainWindow(HINSTANCE instance, const MainWindowParts& parts) {
  g_game = &parts.game;
  g_features = &parts.features;
  g_check = &parts.check;
  HICON icon = ::LoadIconA(instance, "DEFAULT_ICON");
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = icon;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClassName;
  if (::RegisterClassExA(&wc) == 0) return false;

  const int left = CentredOrigin(::GetSystemMetrics(SM_CXSCREEN), kMainWindowWidth);
  const int top = CentredOrigin(::GetSystemMetrics(SM_CYSCREEN), kMainWindowHeight);
  HWND hwnd = ::CreateWindowExA(WS_EX_CONTROLPARENT, kClassName, text::kWindowTitle,
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, left, top,
                                kMainWindowWidth, kMainWindowHeight, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return false;
  g_controls.window = hwnd;

  HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  ::SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const ChildRow& entry : kChildRows) {
    if (CreateChild(entry, instance, font) == nullptr) return false;
  }
  return true;
}

void ShowMainWindow(HINSTANCE instance) {
  HWND hwnd = g_controls.window;
  // Before the window shows: once it is on the screen, its thread answers the user at once.
  AddKeyTooltips(hwnd, instance);
  RegisterHotkeys(hwnd);
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  ::UpdateWindow(hwnd);
}

int RunMessageLoop() {
  MSG msg{};
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Tab between the check boxes, Esc to close.
    if (g_controls.window != nullptr && ::IsDialogMessageA(g_controls.window, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 0;
}

void StopEvents() {
  if (g_check != nullptr) g_check->Stop();
  if (g_controls.window == nullptr) return;
  for (const TimerRow& row : kTimerRows) g_controls.SetTimerInterval(row.timer, 0);
  UnregisterHotkeys(g_controls.window);
}

void DestroyMainWindow() {
  if (g_controls.window != nullptr) ::DestroyWindow(g_controls.window);
}

}  // namespace ravkit::ui
