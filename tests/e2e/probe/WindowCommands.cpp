// Commands that find and read windows, controls and message boxes, and answer them.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"
#include "probe/IconKind.h"

namespace probe {

void EmitControls(HWND parent);

int CmdFindWindow(const Args& a) {
  const WindowQuery q = QueryOf(a);
  std::vector<HWND> found;
  PollUntil(TimeoutOf(a, 5000), [&] {
    found = FindWindows(q);
    return !found.empty();
  });
  if (found.empty()) return Fail("not-found", q.title.value_or(L""));
  if (!a.Has(L"--all")) found.resize(1);
  for (HWND h : found) {
    Emit(WindowJson(h));
    // In the same run, so that what a window shows right after it appeared can be read.
    if (a.Has(L"--controls")) EmitControls(h);
  }
  return 0;
}

// Lists every matching top-level window at once, possibly none.
int CmdWindows(const Args& a) {
  for (HWND h : FindWindows(QueryOf(a))) Emit(WindowJson(h));
  return 0;
}

int CmdWindow(const Args& a) {
  if (a.positional.empty()) return Usage(L"window HWND");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  Emit(WindowJson(h));
  return 0;
}

int CmdWaitGone(const Args& a) {
  if (a.positional.empty()) return Usage(L"wait-gone HWND [--timeout MS]");
  HWND h = ToHwnd(a.positional[0]);
  if (!PollUntil(TimeoutOf(a, 5000), [&] { return !::IsWindow(h) || !::IsWindowVisible(h); }))
    return Fail("still-there");
  Emit(Json().Int("hwnd", HwndValue(h)).Bool("gone", true));
  return 0;
}

void EmitControls(HWND parent) {
  for (HWND c : ChildrenOf(parent)) {
    RECT r{};
    ::GetWindowRect(c, &r);
    ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    Json j;
    const std::wstring cls = ClassOf(c);
    j.Int("hwnd", HwndValue(c))
        .Int("id", ::GetDlgCtrlID(c))
        .Str("class", cls)
        .Str("text", TextOf(c))
        .Int("style", static_cast<uint32_t>(::GetWindowLongW(c, GWL_STYLE)))
        .Int("exstyle", static_cast<uint32_t>(::GetWindowLongW(c, GWL_EXSTYLE)))
        .Rect("rect", r)
        .Rect("screen", ClientOnScreen(c))
        .Bool("visible", ::IsWindowVisible(c) != FALSE)
        .Bool("enabled", ::IsWindowEnabled(c) != FALSE);
    if (cls == L"Button") {
      DWORD_PTR state = 0;
      ::SendMessageTimeoutW(c, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
      j.Int("checked", static_cast<long long>(state));
    }
    if (IsIconStatic(c)) j.Bool("icon", HasIcon(c));
    Emit(j);
  }
}

// Watches a window's text (or one control's, by id) and prints each change with the milliseconds
// since the start, so timings are measured inside Wine rather than across separate probe runs.
// Ends after --duration MS, when the window is gone, or right after the text reads --until TEXT.
WindowQuery DialogQuery(const Args& a);

namespace {

struct IdSearch {
  int id;
  HWND found;
};

BOOL CALLBACK MatchId(HWND child, LPARAM p) {
  auto* s = reinterpret_cast<IdSearch*>(p);
  if (::GetDlgCtrlID(child) != s->id) return TRUE;
  s->found = child;
  return FALSE;
}

// The window's child with `id`, or else the first descendant with it (a row inside frames).
HWND DescendantWithId(HWND window, int id) {
  if (HWND child = ::GetDlgItem(window, id)) return child;
  IdSearch search{id, nullptr};
  ::EnumChildWindows(window, MatchId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

// Follows a window's text: every change with its time (t, ms) from the start of the watch and the
// system's tick count then, both taken as the reading ended (tick: comparable between probes and
// with the stand-in's clocks); with --control, the text of the descendant with that id and whether
// it is shown itself. With --title or --class (and --pid) instead of a handle, it first says
// {"waiting": true}, then waits up to --timeout for that dialog and follows it from the moment it
// appears (t = 0 then), so that a caller started beforehand sees every text the dialog shows,
// however slow the machine.
int CmdWatch(const Args& a) {
  if (a.positional.empty() && !a.Get(L"--title") && !a.Get(L"--class")) {
    return Usage(L"watch HWND|--title T|--class C [--pid P] [--control ID] [--duration MS] [--interval MS] [--until TEXT]");
  }
  HWND window = nullptr;
  if (!a.positional.empty()) {
    window = ToHwnd(a.positional[0]);
  } else {
    const WindowQuery q = DialogQuery(a);
    Emit(Json().Bool("waiting", true));
    PollUntil(TimeoutOf(a, 5000), [&] {
      const std::vector<HWND> found = FindWindows(q);
      window = found.empty() ? nullptr : found.front();
      return window != nullptr;
    });
    if (window == nullptr) return Fail("not-found", q.title.value_or(L""));
    Emit(Json().Int("found", HwndValue(window)).Int("tick", ::GetTickCount()));
  }
  if (!::IsWindow(window)) return Fail("no-window");
  const auto control = a.Get(L"--control");
  const DWORD duration = a.Get(L"--duration") ? static_cast<DWORD>(ToInt(*a.Get(L"--duration"))) : 5000;
  const DWORD interval = a.Get(L"--interval") ? static_cast<DWORD>(ToInt(*a.Get(L"--interval"))) : 10;
  const auto until = a.Get(L"--until");
  const DWORD start = ::GetTickCount();
  std::optional<std::wstring> last;
  bool lastVisible = false;
  bool lastShown = false;
  for (;;) {
    if (!::IsWindow(window)) {
      const DWORD now = ::GetTickCount() - start;
      Emit(Json().Int("t", now).Int("tick", start + now).Bool("gone", true));
      return 0;
    }
    HWND target = control ? DescendantWithId(window, static_cast<int>(ToInt(*control))) : window;
    // The text and whether it is shown are two readings; a window that sets a text and then shows
    // it can change both in between. A pair is kept only when the text read again after the
    // visibility is still the same, so that no text is reported with the other one's visibility.
    std::wstring text;
    bool visible = false;
    bool shown = false;
    for (int reading = 0; reading < 20; ++reading) {
      text = target ? TextOf(target) : L"";
      visible = ::IsWindowVisible(window) != FALSE;
      shown = target != nullptr && ::IsWindowVisible(target) != FALSE;
      if ((target ? TextOf(target) : L"") == text) break;
    }
    // Stamped once the reading is done: reading another process's text waits until its thread
    // takes the request, which may be after a handler of its own changed the text. What is read
    // was there by now, not necessarily when the reading began.
    const DWORD now = ::GetTickCount() - start;
    if (!last || *last != text || visible != lastVisible || shown != lastShown) {
      Emit(Json().Int("t", now).Int("tick", start + now).Str("text", text).Bool("visible", visible).Bool("shown", shown));
      last = text;
      lastVisible = visible;
      lastShown = shown;
    }
    if (until && text == *until) return 0;
    if (now >= duration) return 0;
    ::Sleep(interval);
  }
}

int CmdControls(const Args& a) {
  if (a.positional.empty()) return Usage(L"controls HWND");
  HWND parent = ToHwnd(a.positional[0]);
  if (!::IsWindow(parent)) return Fail("no-window");
  EmitControls(parent);
  return 0;
}

// A message box or dialog: its title, message text, buttons and icon.

// A message box or dialog: its title, message text, buttons and icon.
Json DialogJson(HWND dlg) {
  std::wstring text;
  std::wstring longest;
  std::vector<std::wstring> buttons;
  std::vector<std::wstring> statics;
  bool icon = false;
  HWND iconControl = nullptr;
  for (HWND c : ChildrenOf(dlg)) {
    if (!::IsWindowVisible(c)) continue;
    const std::wstring cls = ClassOf(c);
    if (cls == L"Button") {
      buttons.push_back(TextOf(c));
    } else if (IsIconStatic(c)) {
      if (HasIcon(c)) {
        icon = true;
        iconControl = c;
      }
    } else if (cls == L"Static") {
      const std::wstring t = TextOf(c);
      statics.push_back(t);
      if (::GetDlgCtrlID(c) == 0xFFFF) text = t;  // the message text of a message box
      if (t.size() > longest.size()) longest = t;
    }
  }
  if (text.empty()) text = longest;
  // A task-modal box disables the other top-level windows of its thread.
  bool othersEnabled = true;
  int others = 0;
  const DWORD tid = ::GetWindowThreadProcessId(dlg, nullptr);
  for (HWND h : TopLevelWindows()) {
    if (h == dlg || ::GetWindowThreadProcessId(h, nullptr) != tid || !::IsWindowVisible(h)) continue;
    ++others;
    othersEnabled = othersEnabled && ::IsWindowEnabled(h);
  }
  Json j = WindowJson(dlg);
  j.Str("text", text).Strings("buttons", buttons).Bool("icon", icon).Strings("statics", statics);
  if (iconControl != nullptr) {
    // The box may not be painted yet right after it appeared.
    std::wstring kind;
    PollUntil(1500, [&] {
      kind = IconKind(ClientOnScreen(iconControl));
      return !kind.empty();
    });
    j.Str("icon_kind", kind);
  } else {
    j.Null("icon_kind");
  }
  if (others > 0) j.Bool("main_enabled", othersEnabled);
  else j.Null("main_enabled");
  return j;
}

WindowQuery DialogQuery(const Args& a) {
  WindowQuery q = QueryOf(a);
  if (!q.cls) q.cls = L"#32770";
  return q;
}

int CmdDialog(const Args& a) {
  const WindowQuery q = DialogQuery(a);
  std::vector<HWND> found;
  PollUntil(TimeoutOf(a, 5000), [&] {
    found = FindWindows(q);
    return !found.empty();
  });
  if (found.empty()) return Fail("not-found", q.title.value_or(L""));
  if (!a.Has(L"--all")) found.resize(1);
  // The tick count when the box was found: polled every 20 ms, so a wait started before the box
  // came times its appearance on the system's own clock.
  const DWORD tick = ::GetTickCount();
  for (HWND h : found) Emit(DialogJson(h).Int("tick", tick));
  return 0;
}

int CmdAnswer(const Args& a) {
  const auto wanted = a.Get(L"--button");
  if (!wanted) return Usage(L"answer --title T --button TEXT");
  const WindowQuery q = DialogQuery(a);
  HWND dlg = nullptr;
  HWND button = nullptr;
  PollUntil(TimeoutOf(a, 5000), [&] {
    for (HWND h : FindWindows(q)) {
      for (HWND c : ChildrenOf(h)) {
        if (ClassOf(c) == L"Button" && ::IsWindowVisible(c) &&
            WithoutAmpersands(TextOf(c)) == WithoutAmpersands(*wanted)) {
          dlg = h;
          button = c;
          return true;
        }
      }
    }
    return false;
  });
  if (button == nullptr) return Fail("not-found", *wanted);
  const std::wstring pressed = TextOf(button);
  ForegroundOf(dlg);
  if (a.Has(L"--mouse")) {
    const RECT r = ClientOnScreen(button);
    MouseAt((r.left + r.right) / 2, (r.top + r.bottom) / 2, false, false);
  } else {
    // Posted, so the probe never waits for whatever the answer starts in the target.
    ::PostMessageW(button, BM_CLICK, 0, 0);
  }
  const bool closed = PollUntil(TimeoutOf(a, 5000), [&] { return !::IsWindow(dlg) || !::IsWindowVisible(dlg); });
  Emit(Json().Int("hwnd", HwndValue(dlg)).Str("button", pressed).Bool("closed", closed));
  return 0;
}

int CmdSetText(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"set-text HWND TEXT");
  HWND h = ToHwnd(a.positional[0]);
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.positional[1].c_str()), SMTO_ABORTIFHUNG, 2000, &result);
  Emit(Json().Int("hwnd", HwndValue(h)).Str("text", TextOf(h)));
  return 0;
}

int CmdClose(const Args& a) {
  if (a.positional.empty()) return Usage(L"close HWND");
  HWND h = ToHwnd(a.positional[0]);
  ::PostMessageW(h, WM_CLOSE, 0, 0);
  Emit(Json().Int("hwnd", HwndValue(h)));
  return 0;
}

// Moves a top-level window so that its top-left corner is at screen (x, y), as a user drags it.
int CmdPlace(const Args& a) {
  if (a.positional.size() < 3) return Usage(L"place HWND X Y");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  const int x = static_cast<int>(ToInt(a.positional[1], 10));
  const int y = static_cast<int>(ToInt(a.positional[2], 10));
  ::SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  PollUntil(3000, [&] { return ::GetWindowRect(h, &r) && r.left == x && r.top == y; });
  Emit(Json().Int("hwnd", HwndValue(h)).Rect("rect", r));
  return 0;
}

int CmdFocus(const Args& a) {
  if (a.positional.empty()) return Usage(L"focus HWND");
  HWND h = ToHwnd(a.positional[0]);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(h, nullptr), &info)) return Fail("no-thread");
  HWND f = info.hwndFocus;
  Json j;
  j.Int("hwnd", HwndValue(f)).Int("id", f ? ::GetDlgCtrlID(f) : 0).Str("class", f ? ClassOf(f) : L"")
      .Str("text", f ? TextOf(f) : L"").Int("active", HwndValue(info.hwndActive));
  Emit(j);
  return 0;
}

int CmdScreen(const Args&) {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  wchar_t hex[8];
  std::swprintf(hex, 8, L"%02x%02x%02x", GetRValue(face), GetGValue(face), GetBValue(face));
  POINT cursor{};
  ::GetCursorPos(&cursor);
  Emit(Json().Int("width", ::GetSystemMetrics(SM_CXSCREEN)).Int("height", ::GetSystemMetrics(SM_CYSCREEN))
           .Rect("work", work).Str("btnface", hex).Int("acp", ::GetACP())
           .Int("cursor_x", cursor.x).Int("cursor_y", cursor.y)
           .Int("foreground", HwndValue(::GetForegroundWindow())));
  return 0;
}

int CmdPixel(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"pixel X Y");
  HDC dc = ::GetDC(nullptr);
  const COLORREF c = ::GetPixel(dc, static_cast<int>(ToInt(a.positional[0], 10)), static_cast<int>(ToInt(a.positional[1], 10)));
  ::ReleaseDC(nullptr, dc);
  wchar_t hex[8];
  std::swprintf(hex, 8, L"%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
  Emit(Json().Str("rgb", hex).Int("r", GetRValue(c)).Int("g", GetGValue(c)).Int("b", GetBValue(c)));
  return 0;
}

// The pixels of a screen rectangle, read from the screen in one copy: "rgb" holds six hexadecimal
// digits a pixel, row by row.
int CmdPixels(const Args& a) {
  if (a.positional.size() < 4) return Usage(L"pixels X Y W H");
  const int x = static_cast<int>(ToInt(a.positional[0], 10));
  const int y = static_cast<int>(ToInt(a.positional[1], 10));
  const int w = static_cast<int>(ToInt(a.positional[2], 10));
  const int h = static_cast<int>(ToInt(a.positional[3], 10));
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return Usage(L"pixels X Y W H: a rectangle of at most 4096 x 4096");
  std::wstring rgb;
  rgb.reserve(static_cast<std::size_t>(w) * h * 6);
  for (const uint32_t pixel : ScreenPixels(RECT{x, y, x + w, y + h})) {
    wchar_t hex[8];
    std::swprintf(hex, 8, L"%06x", static_cast<unsigned>(pixel & 0xFFFFFF));
    rgb += hex;
  }
  Emit(Json().Int("width", w).Int("height", h).Str("rgb", rgb));
  return 0;
}

// Whether a window's thread still handles messages: WM_NULL, given up after 2000 ms or at once
// when the system already considers the thread hung.
int CmdResponding(const Args& a) {
  if (a.positional.empty()) return Usage(L"responding HWND");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window", a.positional[0]);
  DWORD_PTR result = 0;
  const DWORD started = ::GetTickCount();
  const bool answered = ::SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result) != 0;
  Emit(Json().Int("hwnd", static_cast<long long>(reinterpret_cast<uintptr_t>(h))).Bool("responding", answered)
           .Int("ms", static_cast<long long>(::GetTickCount() - started)));
  return 0;
}

}  // namespace probe
