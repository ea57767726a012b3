// probe_hook.dll: reads what Wine does not tell another process from inside the process that owns
// a window: the items of a pop-up menu, the fonts of a window and its controls. The probe hooks the
// window's thread with this DLL, sends the window a marked WM_NULL, and the hook, running in that
// thread, writes its answer as text into a shared section that the probe reads back.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "probe/probe_shared.h"

namespace {

void Append(ProbeShared* shared, const wchar_t* text) {
  const std::size_t used = std::wcslen(shared->text);
  const std::size_t room = ProbeShared::kChars - 1 - used;
  std::wcsncat(shared->text, text, room);
}

void DescribeMenu(HWND menuWindow, ProbeShared* shared) {
  const HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
  const int count = menu != nullptr ? ::GetMenuItemCount(menu) : -1;
  wchar_t line[512];
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE | MIIM_ID;
    ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    RECT r{};
    ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r);
    // One item per line: position, id, type, state, has submenu, left, top, right, bottom, text.
    std::swprintf(line, 512, L"%d\t%u\t%u\t%u\t%d\t%ld\t%ld\t%ld\t%ld\t%ls\n", i, info.wID, info.fType, info.fState,
                  info.hSubMenu != nullptr ? 1 : 0, r.left, r.top, r.right, r.bottom, text);
    Append(shared, line);
    // The items of a submenu too, indented by a tab, so a closed submenu can be read as well.
    if (info.hSubMenu != nullptr) {
      for (int k = 0; k < ::GetMenuItemCount(info.hSubMenu); ++k) {
        wchar_t sub[256] = {};
        ::GetMenuStringW(info.hSubMenu, static_cast<UINT>(k), sub, 256, MF_BYPOSITION);
        std::swprintf(line, 512, L"\t%d\t%ls\n", k, sub);
        Append(shared, line);
      }
    }
  }
  shared->count = count;
}

// Only the buttons of common controls 6.0 answer BCM_GETIDEALSIZE: so a button that does was made
// with the visual styles that the program's manifest asks for.
int IsCommonControls6Button(HWND window) {
  wchar_t cls[64] = {};
  ::GetClassNameW(window, cls, 64);
  if (::lstrcmpiW(cls, L"Button") != 0) return -1;
  SIZE ideal{};
  return ::SendMessageW(window, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) != 0 ? 1 : 0;
}

void DescribeFont(HWND window, ProbeShared* shared) {
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
  LOGFONTW face{};
  if (font != nullptr) ::GetObjectW(font, sizeof face, &face);
  wchar_t line[512];
  // One window per line: handle, control id, font handle, is the default GUI font, common
  // controls 6.0 button (-1 for no button), face name.
  std::swprintf(line, 512, L"%lu\t%d\t%lu\t%d\t%d\t%ls\n", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)),
                ::GetDlgCtrlID(window), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(font)),
                font != nullptr && font == ::GetStockObject(DEFAULT_GUI_FONT) ? 1 : 0, IsCommonControls6Button(window),
                face.lfFaceName);
  Append(shared, line);
}

void DescribeFonts(HWND window, ProbeShared* shared) {
  DescribeFont(window, shared);
  int count = 1;
  for (HWND c = ::GetWindow(window, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT), ++count)
    DescribeFont(c, shared);
  shared->count = count;
}

unsigned long HandleValue(const void* handle) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(handle)); }

// The window class's large and small icons, the icons set on the window, and the program's own
// "DEFAULT_ICON" as LoadIcon gives it (one shared handle per module and name).
void DescribeIcons(HWND window, ProbeShared* shared) {
  const auto classBig = reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICON));
  const auto classSmall = reinterpret_cast<HICON>(::GetClassLongPtrW(window, GCLP_HICONSM));
  const auto setBig = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  const auto setSmall = reinterpret_cast<HICON>(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  const HICON own = ::LoadIconW(::GetModuleHandleW(nullptr), L"DEFAULT_ICON");
  wchar_t line[256];
  std::swprintf(line, 256, L"%lu\t%lu\t%lu\t%lu\t%lu\n", HandleValue(classBig), HandleValue(classSmall),
                HandleValue(setBig), HandleValue(setSmall), HandleValue(own));
  Append(shared, line);
  shared->count = 1;
}

// The ANSI and OEM code pages the process runs with: what its "A" functions read and write text in.
void DescribeCodePages(ProbeShared* shared) {
  wchar_t line[64];
  std::swprintf(line, 64, L"%u\t%u\n", ::GetACP(), ::GetOEMCP());
  Append(shared, line);
  shared->count = 1;
}

LRESULT CALLBACK CallWndHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && message != nullptr && message->message == WM_NULL &&
      (message->wParam == kProbeMenuMagic || message->wParam == kProbeFontsMagic ||
       message->wParam == kProbeIconsMagic || message->wParam == kProbeCodePageMagic)) {
    HANDLE section = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, kProbeSection);
    if (section != nullptr) {
      if (auto* shared = static_cast<ProbeShared*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0))) {
        shared->text[0] = L'\0';
        if (message->wParam == kProbeMenuMagic) DescribeMenu(message->hwnd, shared);
        else if (message->wParam == kProbeFontsMagic) DescribeFonts(message->hwnd, shared);
        else if (message->wParam == kProbeCodePageMagic) DescribeCodePages(shared);
        else DescribeIcons(message->hwnd, shared);
        shared->ready = 1;
        ::UnmapViewOfFile(shared);
      }
      ::CloseHandle(section);
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The section this thread records into, opened at the first message after the hook came.
MessageLog* MessageLogOfThisThread() {
  static MessageLog* log = nullptr;
  if (log == nullptr) {
    wchar_t name[64];
    std::swprintf(name, 64, L"%ls%lu", kMessageSectionPrefix, ::GetCurrentThreadId());
    if (HANDLE section = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, name)) {
      log = static_cast<MessageLog*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
      ::CloseHandle(section);  // the view keeps the section
    }
  }
  return log;
}

// Records each timer, hot-key and mark message as the thread takes it off its queue; the thread
// handles it right after, before it takes the next one.
LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM lParam) {
  const MSG* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removal == PM_REMOVE && message != nullptr &&
      (message->message == WM_TIMER || message->message == WM_HOTKEY ||
       (message->message == WM_NULL && message->wParam == kProbeMarkMagic))) {
    if (MessageLog* log = MessageLogOfThisThread()) {
      const LONG at = log->count;
      if (at < MessageLog::kRecords) {
        log->records[at] = MessageRecord{::GetTickCount(), message->message, message->wParam};
        ::InterlockedExchange(&log->count, at + 1);
      }
    }
  }
  return ::CallNextHookEx(nullptr, code, removal, lParam);
}

}  // namespace

extern "C" __declspec(dllexport) HOOKPROC ProbeHookProc() { return CallWndHook; }
extern "C" __declspec(dllexport) HOOKPROC ProbeMessageHookProc() { return GetMessageHook; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
