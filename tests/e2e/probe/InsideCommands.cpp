// Commands answered inside the process that owns a window: pop-up menus, fonts, icons.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"
#include "probe/ProbeInside.h"
#include "probe/probe_shared.h"

namespace probe {

struct MenuItem {
  int position = 0;
  unsigned id = 0, type = 0, state = 0;
  bool submenu = false;
  RECT rect{};
  std::wstring text;
  std::vector<std::wstring> subItems;
};

// Reads a menu window's items from inside its own thread.
std::optional<std::vector<MenuItem>> ReadMenu(HWND menuWindow) {
  const auto answer = AskInside(menuWindow, kProbeMenuMagic);
  if (!answer) return std::nullopt;
  std::vector<MenuItem> items;
  for (const std::wstring& line : Lines(*answer)) {
    if (line[0] == L'\t') {
      const auto f = SplitTabs(line.substr(1));
      if (!items.empty() && f.size() >= 2) items.back().subItems.push_back(f[1]);
      continue;
    }
    const auto f = SplitTabs(line);
    if (f.size() < 10) continue;
    MenuItem item;
    item.position = static_cast<int>(ToInt(f[0], 10));
    item.id = static_cast<unsigned>(ToInt(f[1], 10));
    item.type = static_cast<unsigned>(ToInt(f[2], 10));
    item.state = static_cast<unsigned>(ToInt(f[3], 10));
    item.submenu = f[4] == L"1";
    item.rect = {static_cast<LONG>(ToInt(f[5], 10)), static_cast<LONG>(ToInt(f[6], 10)),
                 static_cast<LONG>(ToInt(f[7], 10)), static_cast<LONG>(ToInt(f[8], 10))};
    item.text = f[9];
    items.push_back(item);
  }
  return items;
}

// The font of a window and of each of its controls, read inside the owning process (a font
// handle means nothing to another process).
int CmdFonts(const Args& a) {
  if (a.positional.empty()) return Usage(L"fonts HWND");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  const auto answer = AskInside(h, kProbeFontsMagic);
  if (!answer) return Fail("no-answer");
  for (const std::wstring& line : Lines(*answer)) {
    const auto f = SplitTabs(line);
    if (f.size() < 6) continue;
    Json j;
    j.Int("hwnd", ToInt(f[0], 10)).Int("id", ToInt(f[1], 10)).Int("font", ToInt(f[2], 10))
        .Bool("default_gui_font", f[3] == L"1").Str("face", f[5]);
    if (f[4] != L"-1") j.Bool("common_controls_6", f[4] == L"1");
    Emit(j);
  }
  return 0;
}

// The icons of a window, read inside the owning process: the class's large and small icon, the
// ones set with WM_SETICON, and the program's "DEFAULT_ICON" resource as LoadIcon gives it.
int CmdIcons(const Args& a) {
  if (a.positional.empty()) return Usage(L"icons HWND");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  const auto answer = AskInside(h, kProbeIconsMagic);
  if (!answer) return Fail("no-answer");
  const auto f = SplitTabs(Lines(*answer).at(0));
  if (f.size() < 5) return Fail("no-answer");
  const long long classBig = ToInt(f[0], 10), classSmall = ToInt(f[1], 10), own = ToInt(f[4], 10);
  Emit(Json().Int("class_big", classBig).Int("class_small", classSmall).Int("set_big", ToInt(f[2], 10))
           .Int("set_small", ToInt(f[3], 10)).Int("default_icon", own)
           .Bool("big_is_default_icon", own != 0 && classBig == own).Bool("small_is_default_icon", own != 0 && classSmall == own));
  return 0;
}

// The code pages of the process that owns a window, read inside it: a program's own (from the
// locale it was started with, or inherited from the program that started it), not the probe's.
int CmdCodePage(const Args& a) {
  if (a.positional.empty()) return Usage(L"code-page HWND");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  const auto answer = AskInside(h, kProbeCodePageMagic);
  if (!answer) return Fail("no-answer");
  const auto f = SplitTabs(Lines(*answer).at(0));
  if (f.size() < 2) return Fail("no-answer");
  Emit(Json().Int("hwnd", HwndValue(h)).Int("pid", PidOf(h)).Int("acp", ToInt(f[0], 10)).Int("oemcp", ToInt(f[1], 10)));
  return 0;
}

std::vector<HWND> MenuWindows() {
  WindowQuery q;
  q.cls = L"#32768";
  return FindWindows(q);
}

Json MenuJson(HWND m) {
  RECT r{};
  ::GetWindowRect(m, &r);
  Json j;
  j.Int("hwnd", HwndValue(m)).Int("pid", PidOf(m)).Int("owner", HwndValue(::GetWindow(m, GW_OWNER))).Rect("rect", r);
  const auto items = ReadMenu(m);
  if (!items) return j.Null("items").Null("entries");
  std::vector<std::wstring> texts;
  std::string entries = "[";
  for (const MenuItem& item : *items) {
    texts.push_back(item.text);
    Json e;
    e.Str("text", item.text).Int("id", item.id).Int("type", item.type).Int("state", item.state)
        .Bool("submenu", item.submenu).Rect("rect", item.rect).Strings("items", item.subItems);
    entries += (entries.size() > 1 ? ", " : "") + e.Text();
  }
  return j.Strings("items", texts).Raw("entries", entries + "]");
}

int CmdPopupMenu(const Args& a) {
  std::vector<HWND> menus;
  PollUntil(TimeoutOf(a, 3000), [&] {
    menus = MenuWindows();
    return !menus.empty();
  });
  if (menus.empty()) return Fail("not-found", L"#32768");
  for (HWND m : menus) Emit(MenuJson(m));
  return 0;
}

// Chooses a menu path such as "升级" "检测升级" in the open pop-up, with the mouse, as a user does.
int CmdMenuChoose(const Args& a) {
  if (a.positional.empty()) return Usage(L"menu-choose TEXT [TEXT...]");
  for (const std::wstring& wanted : a.positional) {
    std::optional<RECT> target;
    PollUntil(TimeoutOf(a, 3000), [&] {
      for (HWND m : MenuWindows()) {
        const auto items = ReadMenu(m);
        if (!items) continue;
        for (const MenuItem& item : *items)
          if (WithoutAmpersands(item.text) == WithoutAmpersands(wanted)) target = item.rect;
        if (target) return true;
      }
      return false;
    });
    if (!target) return Fail("no-item", wanted);
    MouseAt((target->left + target->right) / 2, (target->top + target->bottom) / 2, false, false);
    Emit(Json().Str("chosen", wanted).Rect("rect", *target));
  }
  return 0;
}

}  // namespace probe

namespace probe {

namespace {

const char* MessageName(UINT message) {
  if (message == WM_TIMER) return "timer";
  if (message == WM_HOTKEY) return "hotkey";
  return "mark";
}

}  // namespace

// Records the timer and hot-key messages the window's thread takes, each with the thread's tick
// count when it took it: {"recording": true} once the hook is in place (it has taken a mark), then
// one line per message until --duration. After each, a mark is posted: a "mark" line after a
// message says the thread has handled that message and come back for the next one, so "handled,
// and nothing changed" is a state to wait for, not a time.
int CmdMessages(const Args& a) {
  if (a.positional.empty()) return Usage(L"messages HWND [--duration MS] [--timeout MS]");
  HWND window = ToHwnd(a.positional[0]);
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  if (thread == 0) return Fail("no-window", a.positional[0]);
  const std::wstring name = kMessageSectionPrefix + std::to_wstring(thread);
  HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(MessageLog),
                                        name.c_str());
  auto* log = section ? static_cast<MessageLog*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  if (log == nullptr) return Fail("no-section");
  log->count = 0;  // a hook of an earlier recording may still have the section mapped

  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll = self;
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"probe_hook.dll";
  HMODULE module = ::LoadLibraryW(dll.c_str());
  auto getter = module ? reinterpret_cast<HOOKPROC (*)()>(
                             reinterpret_cast<void*>(::GetProcAddress(module, "ProbeMessageHookProc")))
                       : nullptr;
  if (getter == nullptr) return Fail("no-hook-library", dll);
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, getter(), module, thread);
  if (hook == nullptr) return Fail("no-hook");

  // The thread loads the hook library when it next takes a message: marks until one is recorded.
  const bool live = PollUntil(TimeoutOf(a, 20000), [&] {
    ::PostMessageW(window, WM_NULL, kProbeMarkMagic, 0);
    ::Sleep(100);
    return log->count > 0;
  });
  if (!live) {
    ::UnhookWindowsHookEx(hook);
    return Fail("not-recording");
  }
  Emit(Json().Bool("recording", true).Int("t", ::GetTickCount()));
  const DWORD duration = a.Get(L"--duration") ? static_cast<DWORD>(ToInt(*a.Get(L"--duration"))) : 60000;
  const DWORD start = ::GetTickCount();
  LONG printed = 0;
  while (::GetTickCount() - start < duration && ::IsWindow(window)) {
    const LONG count = log->count;
    ::MemoryBarrier();
    bool handledOne = false;
    for (; printed < count; ++printed) {
      const MessageRecord& r = log->records[printed];
      Emit(Json().Int("t", r.tick).Str("message", Widen(MessageName(r.message))).Int("id", static_cast<long long>(r.id)));
      handledOne = handledOne || r.message != WM_NULL;
    }
    if (handledOne) ::PostMessageW(window, WM_NULL, kProbeMarkMagic, 0);
    ::Sleep(10);
  }
  ::UnhookWindowsHookEx(hook);
  return 0;
}

}  // namespace probe
