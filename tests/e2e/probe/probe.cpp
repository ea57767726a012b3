// probe.exe: does what a user does to a window and reports what a user sees, as JSON lines.
// One command per run: `probe <command> [arguments]`. Texts are read through the wide functions,
// so the system converts GBK window texts; the output is pure ASCII JSON with \u escapes.
// Exit code 0 on success, 1 when a window or process was not found in time, 2 on bad usage.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "probe/probe_shared.h"

namespace {

// ---------------------------------------------------------------- output

std::string Escape(const std::wstring& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'"') out += "\\\"";
    else if (c == L'\\') out += "\\\\";
    else if (c == L'\n') out += "\\n";
    else if (c == L'\r') out += "\\r";
    else if (c == L'\t') out += "\\t";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c) & 0xFFFF);
      out += buf;
    }
  }
  return out + "\"";
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// One JSON object, built field by field in order.
class Json {
 public:
  Json& Raw(const char* key, const std::string& raw) {
    body_ += body_.empty() ? "" : ", ";
    body_ += "\"";
    body_ += key;
    body_ += "\": ";
    body_ += raw;
    return *this;
  }
  Json& Str(const char* key, const std::wstring& value) { return Raw(key, Escape(value)); }
  Json& Int(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  Json& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  Json& Null(const char* key) { return Raw(key, "null"); }
  Json& Rect(const char* key, const RECT& r) {
    return Raw(key, "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                        std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + "]");
  }
  Json& Strings(const char* key, const std::vector<std::wstring>& values) {
    std::string raw = "[";
    for (std::size_t i = 0; i < values.size(); ++i) raw += (i ? ", " : "") + Escape(values[i]);
    return Raw(key, raw + "]");
  }
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

void Emit(const Json& json) {
  const std::string line = json.Text() + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

int Fail(const char* error, const std::wstring& detail = L"") {
  Emit(Json().Str("error", Widen(error)).Str("detail", detail));
  return 1;
}

int Usage(const std::wstring& detail) {
  Emit(Json().Str("error", L"usage").Str("detail", detail));
  return 2;
}

// ---------------------------------------------------------------- arguments

struct Args {
  std::vector<std::wstring> positional;
  std::vector<std::pair<std::wstring, std::wstring>> options;  // "--name" -> value ("" for flags)

  std::optional<std::wstring> Get(const wchar_t* name) const {
    for (const auto& [k, v] : options)
      if (k == name) return v;
    return std::nullopt;
  }
  std::vector<std::wstring> All(const wchar_t* name) const {
    std::vector<std::wstring> out;
    for (const auto& [k, v] : options)
      if (k == name) out.push_back(v);
    return out;
  }
  bool Has(const wchar_t* name) const { return Get(name).has_value(); }
};

// Options that take no value.
bool IsFlag(const std::wstring& name) {
  static const wchar_t* const kFlags[] = {L"--right", L"--all", L"--hidden", L"--shift", L"--ctrl",
                                          L"--alt", L"--mouse", L"--contains", L"--double", L"--controls"};
  for (const wchar_t* f : kFlags)
    if (name == f) return true;
  return false;
}

Args ParseArgs(int argc, wchar_t** argv, int first) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::wstring s = argv[i];
    if (s.size() > 2 && s.rfind(L"--", 0) == 0) {
      if (IsFlag(s) || i + 1 >= argc) a.options.emplace_back(s, L"");
      else a.options.emplace_back(s, argv[++i]);
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

long long ToInt(const std::wstring& s, int base = 0) { return std::wcstoll(s.c_str(), nullptr, base); }
HWND ToHwnd(const std::wstring& s) { return reinterpret_cast<HWND>(static_cast<intptr_t>(ToInt(s))); }
long long HwndValue(HWND h) { return static_cast<long long>(reinterpret_cast<uintptr_t>(h)); }

DWORD TimeoutOf(const Args& a, DWORD fallback) {
  const auto t = a.Get(L"--timeout");
  return t ? static_cast<DWORD>(ToInt(*t)) : fallback;
}

// Polls `found` every 20 ms until it returns true or the time is up.
template <class F>
bool PollUntil(DWORD timeoutMs, F found) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (found()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

// ---------------------------------------------------------------- windows

std::wstring TextOf(HWND hwnd) {
  // WM_GETTEXT with a time-out, so a hung target cannot hang the probe.
  wchar_t buffer[4096] = {};
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 2000, &copied)) {
    // A window whose thread is blocked (Ravkit's update check sleeps on its UI thread) answers no
    // message; the text the system keeps for another process's window still reads without one.
    const int n = ::GetWindowTextW(hwnd, buffer, 4096);
    return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  return std::wstring(buffer, static_cast<std::size_t>(copied));
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  const int n = ::GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, n > 0 ? n : 0);
}

DWORD PidOf(HWND hwnd) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

RECT ClientOnScreen(HWND hwnd) {
  RECT r{};
  ::GetClientRect(hwnd, &r);
  POINT origin{0, 0};
  ::ClientToScreen(hwnd, &origin);
  ::OffsetRect(&r, origin.x, origin.y);
  return r;
}

Json WindowJson(HWND hwnd) {
  RECT outer{};
  ::GetWindowRect(hwnd, &outer);
  Json j;
  j.Int("hwnd", HwndValue(hwnd))
      .Int("pid", PidOf(hwnd))
      .Int("tid", ::GetWindowThreadProcessId(hwnd, nullptr))
      .Str("class", ClassOf(hwnd))
      .Str("title", TextOf(hwnd))
      .Rect("rect", outer)
      .Rect("client", ClientOnScreen(hwnd))
      .Int("style", static_cast<uint32_t>(::GetWindowLongW(hwnd, GWL_STYLE)))
      .Int("exstyle", static_cast<uint32_t>(::GetWindowLongW(hwnd, GWL_EXSTYLE)))
      .Bool("enabled", ::IsWindowEnabled(hwnd) != FALSE)
      .Bool("visible", ::IsWindowVisible(hwnd) != FALSE)
      .Int("owner", HwndValue(::GetWindow(hwnd, GW_OWNER)))
      .Bool("menu", ::GetMenu(hwnd) != nullptr)
      .Bool("foreground", ::GetForegroundWindow() == hwnd);
  return j;
}

struct WindowQuery {
  std::optional<std::wstring> title;
  bool titleContains = false;
  std::optional<std::wstring> cls;
  std::optional<DWORD> pid;
  std::vector<HWND> excluded;
  bool includeHidden = false;

  bool Matches(HWND hwnd) const {
    if (!includeHidden && !::IsWindowVisible(hwnd)) return false;
    if (cls && ClassOf(hwnd) != *cls) return false;
    if (pid && PidOf(hwnd) != *pid) return false;
    for (HWND e : excluded)
      if (e == hwnd) return false;
    if (title) {
      const std::wstring t = TextOf(hwnd);
      if (titleContains ? t.find(*title) == std::wstring::npos : t != *title) return false;
    }
    return true;
  }
};

WindowQuery QueryOf(const Args& a) {
  WindowQuery q;
  q.title = a.Get(L"--title");
  q.titleContains = a.Has(L"--contains");
  q.cls = a.Get(L"--class");
  if (auto p = a.Get(L"--pid")) q.pid = static_cast<DWORD>(ToInt(*p));
  for (const auto& e : a.All(L"--not")) q.excluded.push_back(ToHwnd(e));
  q.includeHidden = a.Has(L"--hidden");
  return q;
}

BOOL CALLBACK CollectWindow(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

std::vector<HWND> FindWindows(const WindowQuery& q) {
  std::vector<HWND> out;
  for (HWND h : TopLevelWindows())
    if (q.Matches(h)) out.push_back(h);
  return out;
}

// Children in creation order (the order of the sibling chain), direct children only.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = ::GetWindow(parent, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
  return out;
}

bool IsIconStatic(HWND h) {
  return ClassOf(h) == L"Static" && (::GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

bool HasIcon(HWND h) {
  DWORD_PTR icon = 0;
  ::SendMessageTimeoutW(h, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
  return icon != 0;
}

std::wstring WithoutAmpersands(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s)
    if (c != L'&') out += c;
  return out;
}

// ---------------------------------------------------------------- input

void ForegroundOf(HWND hwnd) {
  HWND root = ::GetAncestor(hwnd, GA_ROOT);
  if (root == nullptr) root = hwnd;
  ::SetForegroundWindow(root);
  PollUntil(500, [&] { return ::GetForegroundWindow() == root; });
}

void MouseButton(bool right, bool down) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                        : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  ::SendInput(1, &in, sizeof in);
}

bool PointerAt(int x, int y) {
  POINT p{};
  ::GetCursorPos(&p);
  return p.x == x && p.y == y;
}

// Puts the pointer at (x, y), once per run of the probe. Under Wine the move reaches the X server
// reliably only by the time the moving process has ended, and a program asking GetCursorPos more
// than 100 ms after a move is answered from the X server; a second move within one run may not
// arrive at all. So whoever needs the pointer in place for another program (a context menu opens
// where GetCursorPos says) runs `move X Y` first and clicks in a second run: harness helpers
// Probe.click_at and Probe.click do that.
void PointerTo(int x, int y) {
  if (PointerAt(x, y)) return;
  ::SetCursorPos(x, y);
  PollUntil(500, [&] { return PointerAt(x, y); });
}

void MouseAt(int x, int y, bool right, bool twice) {
  PointerTo(x, y);
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    MouseButton(right, true);
    ::Sleep(30);
    MouseButton(right, false);
    ::Sleep(30);
  }
}

struct KeyName { const wchar_t* name; WORD vk; };
constexpr KeyName kKeys[] = {
    {L"ESC", VK_ESCAPE}, {L"ESCAPE", VK_ESCAPE}, {L"TAB", VK_TAB}, {L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN},
    {L"SPACE", VK_SPACE}, {L"F1", VK_F1}, {L"F4", VK_F4}, {L"UP", VK_UP}, {L"DOWN", VK_DOWN},
    {L"LEFT", VK_LEFT}, {L"RIGHT", VK_RIGHT}, {L"BACK", VK_BACK}, {L"DELETE", VK_DELETE},
    {L"HOME", VK_HOME}, {L"END", VK_END}, {L"SHIFT", VK_SHIFT}, {L"CONTROL", VK_CONTROL}, {L"ALT", VK_MENU},
};

std::optional<WORD> VirtualKey(const std::wstring& name) {
  for (const KeyName& k : kKeys)
    if (name == k.name) return k.vk;
  if (name.size() == 1 && ((name[0] >= L'A' && name[0] <= L'Z') || (name[0] >= L'0' && name[0] <= L'9')))
    return static_cast<WORD>(name[0]);
  const long long v = ToInt(name);
  if (v > 0 && v < 256) return static_cast<WORD>(v);
  return std::nullopt;
}

void Key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  ::SendInput(1, &in, sizeof in);
}

// ---------------------------------------------------------------- processes

struct ProcessEntry { DWORD pid; DWORD parent; std::wstring name; };

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> out;
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL ok = ::Process32FirstW(snap, &e); ok; ok = ::Process32NextW(snap, &e))
    out.push_back({e.th32ProcessID, e.th32ParentProcessID, e.szExeFile});
  ::CloseHandle(snap);
  return out;
}

// A decimal process id, or the first process with that executable name.
std::optional<DWORD> ProcessOf(const std::wstring& which) {
  if (!which.empty() && which.find_first_not_of(L"0123456789") == std::wstring::npos) return static_cast<DWORD>(ToInt(which, 10));
  for (const ProcessEntry& p : Processes())
    if (::lstrcmpiW(p.name.c_str(), which.c_str()) == 0) return p.pid;
  return std::nullopt;
}

std::wstring HexOf(const unsigned char* data, std::size_t n) {
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

// ---------------------------------------------------------------- commands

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
// Ends after --duration MS, or when the window is gone.
int CmdWatch(const Args& a) {
  if (a.positional.empty()) return Usage(L"watch HWND [--control ID] [--duration MS] [--interval MS]");
  HWND window = ToHwnd(a.positional[0]);
  if (!::IsWindow(window)) return Fail("no-window");
  const auto control = a.Get(L"--control");
  const DWORD duration = a.Get(L"--duration") ? static_cast<DWORD>(ToInt(*a.Get(L"--duration"))) : 5000;
  const DWORD interval = a.Get(L"--interval") ? static_cast<DWORD>(ToInt(*a.Get(L"--interval"))) : 10;
  const DWORD start = ::GetTickCount();
  std::optional<std::wstring> last;
  bool lastVisible = false;
  for (;;) {
    const DWORD now = ::GetTickCount() - start;
    if (!::IsWindow(window)) {
      Emit(Json().Int("t", now).Bool("gone", true));
      return 0;
    }
    HWND target = control ? ::GetDlgItem(window, static_cast<int>(ToInt(*control))) : window;
    const std::wstring text = target ? TextOf(target) : L"";
    const bool visible = ::IsWindowVisible(window) != FALSE;
    if (!last || *last != text || visible != lastVisible) {
      Emit(Json().Int("t", now).Str("text", text).Bool("visible", visible));
      last = text;
      lastVisible = visible;
    }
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

// The pixels of a screen rectangle, 32 bits each.
std::vector<uint32_t> ScreenPixels(const RECT& r) {
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  std::vector<uint32_t> out(static_cast<std::size_t>(w) * h);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  ::GdiFlush();
  std::copy_n(static_cast<const uint32_t*>(bits), out.size(), out.begin());
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return out;
}

// An icon drawn the way a static control draws it, on a given background.
std::vector<uint32_t> IconPixels(HICON icon, int w, int h, uint32_t background) {
  std::vector<uint32_t> out(static_cast<std::size_t>(w) * h);
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB};
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  std::fill_n(static_cast<uint32_t*>(bits), out.size(), background);
  ::DrawIconEx(memory, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  ::GdiFlush();
  std::copy_n(static_cast<const uint32_t*>(bits), out.size(), out.begin());
  ::SelectObject(memory, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return out;
}

// Which of the system's message box icons an icon control shows, told by its pixels on screen:
// "error", "question", "warning", "information", or "" when none matches.
std::wstring IconKind(HWND iconControl) {
  const RECT r = ClientOnScreen(iconControl);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return L"";
  static const std::pair<const wchar_t*, int> kIcons[] = {
      {L"error", 32513}, {L"question", 32514}, {L"warning", 32515}, {L"information", 32516}};  // IDI_HAND ... IDI_ASTERISK
  const std::vector<uint32_t> shown = ScreenPixels(r);
  std::wstring best;
  std::size_t bestDiff = shown.size();
  for (const auto& [name, id] : kIcons) {
    HICON icon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(id));
    for (uint32_t background : {shown.front() & 0xFFFFFFu, shown.back() & 0xFFFFFFu}) {
      const std::vector<uint32_t> drawn = IconPixels(icon, w, h, background);
      std::size_t diff = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) diff += (shown[i] & 0xFFFFFFu) != (drawn[i] & 0xFFFFFFu);
      if (diff < bestDiff) {
        bestDiff = diff;
        best = name;
      }
    }
  }
  // A few pixels of difference are allowed for smoothing; another icon differs in hundreds.
  return bestDiff * 20 <= shown.size() ? best : L"";
}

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
      kind = IconKind(iconControl);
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
  for (HWND h : found) Emit(DialogJson(h));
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

int CmdClick(const Args& a) {
  if (a.positional.empty()) return Usage(L"click HWND [--right] [--double]");
  HWND h = ToHwnd(a.positional[0]);
  if (!::IsWindow(h)) return Fail("no-window");
  ForegroundOf(h);
  const RECT r = ClientOnScreen(h);
  const int x = (r.left + r.right) / 2;
  const int y = (r.top + r.bottom) / 2;
  MouseAt(x, y, a.Has(L"--right"), a.Has(L"--double"));
  Emit(Json().Int("hwnd", HwndValue(h)).Int("x", x).Int("y", y));
  return 0;
}

int CmdMouse(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"mouse X Y [--right] [--hwnd H]");
  const int x = static_cast<int>(ToInt(a.positional[0], 10));
  const int y = static_cast<int>(ToInt(a.positional[1], 10));
  if (auto h = a.Get(L"--hwnd")) ForegroundOf(ToHwnd(*h));
  MouseAt(x, y, a.Has(L"--right"), a.Has(L"--double"));
  Emit(Json().Int("x", x).Int("y", y));
  return 0;
}

int CmdMove(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"move X Y");
  const int x = static_cast<int>(ToInt(a.positional[0], 10));
  const int y = static_cast<int>(ToInt(a.positional[1], 10));
  PointerTo(x, y);
  Emit(Json().Int("x", x).Int("y", y));
  return 0;
}

int CmdKey(const Args& a) {
  if (a.positional.empty()) return Usage(L"key VK [--hwnd H] [--shift] [--ctrl] [--alt]");
  const auto vk = VirtualKey(a.positional[0]);
  if (!vk) return Usage(L"unknown key " + a.positional[0]);
  if (auto h = a.Get(L"--hwnd")) ForegroundOf(ToHwnd(*h));
  std::vector<WORD> modifiers;
  if (a.Has(L"--shift")) modifiers.push_back(VK_SHIFT);
  if (a.Has(L"--ctrl")) modifiers.push_back(VK_CONTROL);
  if (a.Has(L"--alt")) modifiers.push_back(VK_MENU);
  for (WORD m : modifiers) Key(m, false);
  Key(*vk, false);
  ::Sleep(20);
  Key(*vk, true);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, true);
  Emit(Json().Int("vk", *vk).Int("foreground", HwndValue(::GetForegroundWindow())));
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

struct MenuItem {
  int position = 0;
  unsigned id = 0, type = 0, state = 0;
  bool submenu = false;
  RECT rect{};
  std::wstring text;
  std::vector<std::wstring> subItems;
};

std::vector<std::wstring> SplitTabs(const std::wstring& line) {
  std::vector<std::wstring> out(1);
  for (wchar_t c : line) {
    if (c == L'\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// Asks probe_hook.dll, hooked into the window's own thread, for a description (see probe_hook.cpp).
std::optional<std::wstring> AskInside(HWND window, WPARAM question) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll = self;
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"probe_hook.dll";
  HMODULE module = ::LoadLibraryW(dll.c_str());
  if (module == nullptr) return std::nullopt;
  auto getter = reinterpret_cast<HOOKPROC (*)()>(reinterpret_cast<void*>(::GetProcAddress(module, "ProbeHookProc")));
  HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeShared),
                                        kProbeSection);
  auto* shared = section ? static_cast<ProbeShared*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  std::optional<std::wstring> answer;
  if (getter != nullptr && shared != nullptr) {
    shared->ready = 0;
    HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, getter(), module, ::GetWindowThreadProcessId(window, nullptr));
    if (hook != nullptr) {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(window, WM_NULL, question, 0, SMTO_ABORTIFHUNG, 3000, &ignored);
      ::UnhookWindowsHookEx(hook);
    }
    if (shared->ready) answer = std::wstring(shared->text);
  }
  if (shared != nullptr) ::UnmapViewOfFile(shared);
  if (section != nullptr) ::CloseHandle(section);
  return answer;
}

std::vector<std::wstring> Lines(const std::wstring& all) {
  std::vector<std::wstring> out;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    if (end > start) out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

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

int CmdProcesses(const Args&) {
  const DWORD self = ::GetCurrentProcessId();
  for (const ProcessEntry& p : Processes()) {
    if (p.pid == self) continue;
    Emit(Json().Int("pid", p.pid).Int("parent", p.parent).Str("name", p.name));
  }
  return 0;
}

int CmdKill(const Args& a) {
  if (a.positional.empty()) return Usage(L"kill PID [EXITCODE]");
  const DWORD pid = static_cast<DWORD>(ToInt(a.positional[0], 10));
  const UINT code = a.positional.size() > 1 ? static_cast<UINT>(ToInt(a.positional[1], 10)) : 1;
  HANDLE h = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return Fail("no-process");
  const bool ok = ::TerminateProcess(h, code) != FALSE;
  ::WaitForSingleObject(h, 5000);
  ::CloseHandle(h);
  Emit(Json().Int("pid", pid).Bool("terminated", ok));
  return 0;
}

int CmdReadMem(const Args& a) {
  if (a.positional.size() < 3) return Usage(L"read-mem PID|NAME ADDR LEN");
  const auto pid = ProcessOf(a.positional[0]);
  if (!pid) return Fail("no-process", a.positional[0]);
  const uintptr_t address = static_cast<uintptr_t>(ToInt(a.positional[1], 16));
  const std::size_t length = static_cast<std::size_t>(ToInt(a.positional[2], 10));
  HANDLE h = ::OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, *pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  std::vector<unsigned char> data(length);
  SIZE_T got = 0;
  const bool ok = ::ReadProcessMemory(h, reinterpret_cast<LPCVOID>(address), data.data(), length, &got) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("read-failed");
  Emit(Json().Int("pid", *pid).Int("addr", static_cast<long long>(address)).Str("hex", HexOf(data.data(), got)));
  return 0;
}

int CmdWriteMem(const Args& a) {
  if (a.positional.size() < 3) return Usage(L"write-mem PID|NAME ADDR HEX");
  const auto pid = ProcessOf(a.positional[0]);
  if (!pid) return Fail("no-process", a.positional[0]);
  const uintptr_t address = static_cast<uintptr_t>(ToInt(a.positional[1], 16));
  const std::wstring& hex = a.positional[2];
  std::vector<unsigned char> data;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    data.push_back(static_cast<unsigned char>(ToInt(hex.substr(i, 2), 16)));
  HANDLE h = ::OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION | PROCESS_QUERY_INFORMATION, FALSE, *pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  SIZE_T put = 0;
  const bool ok = ::WriteProcessMemory(h, reinterpret_cast<LPVOID>(address), data.data(), data.size(), &put) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("write-failed");
  Emit(Json().Int("pid", *pid).Int("written", static_cast<long long>(put)));
  return 0;
}

std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& translation, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\" + translation + L"\\" + name;
  if (!::VerQueryValueW(block.data(), path.c_str(), &value, &length) || value == nullptr) return L"";
  std::wstring s(static_cast<const wchar_t*>(value), length);
  while (!s.empty() && s.back() == L'\0') s.pop_back();
  return s;
}

std::wstring FourPart(DWORD ms, DWORD ls) {
  return std::to_wstring(HIWORD(ms)) + L"." + std::to_wstring(LOWORD(ms)) + L"." + std::to_wstring(HIWORD(ls)) + L"." +
         std::to_wstring(LOWORD(ls));
}

int CmdVersionInfo(const Args& a) {
  if (a.positional.empty()) return Usage(L"version-info PATH");
  const std::wstring& path = a.positional[0];
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return Fail("no-version-info", path);
  std::vector<BYTE> block(size);
  if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return Fail("no-version-info", path);
  Json j;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
    j.Str("file_version_fixed", FourPart(fixed->dwFileVersionMS, fixed->dwFileVersionLS))
        .Str("product_version_fixed", FourPart(fixed->dwProductVersionMS, fixed->dwProductVersionLS))
        .Int("file_type", fixed->dwFileType);
  }
  struct Translation { WORD language; WORD codePage; };
  Translation* translations = nullptr;
  std::wstring translation = L"080404b0";
  if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations), &length) &&
      length >= sizeof(Translation)) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%04x%04x", translations[0].language, translations[0].codePage);
    translation = buf;
  }
  j.Str("translation", translation);
  static const std::pair<const char*, const wchar_t*> kFields[] = {
      {"file_version", L"FileVersion"},         {"product_version", L"ProductVersion"},
      {"file_description", L"FileDescription"}, {"product_name", L"ProductName"},
      {"company_name", L"CompanyName"},         {"legal_copyright", L"LegalCopyright"},
      {"original_filename", L"OriginalFilename"}, {"internal_name", L"InternalName"},
  };
  for (const auto& [key, name] : kFields) j.Str(key, VersionString(block, translation, name));
  Emit(j);
  return 0;
}

std::wstring ResourceName(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name));
  return name;
}

BOOL CALLBACK CollectType(HMODULE, LPWSTR type, LONG_PTR p) {
  reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(ResourceName(type));
  return TRUE;
}

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR p) {
  reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(ResourceName(name));
  return TRUE;
}

// Every resource of an executable: type, name, size; the manifest's text as well.
int CmdResources(const Args& a) {
  if (a.positional.empty()) return Usage(L"resources PATH");
  HMODULE module = ::LoadLibraryExW(a.positional[0].c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot-load", a.positional[0]);
  std::vector<std::wstring> types;
  ::EnumResourceTypesW(module, CollectType, reinterpret_cast<LONG_PTR>(&types));
  for (const std::wstring& type : types) {
    const LPCWSTR rawType = type[0] == L'#' ? MAKEINTRESOURCEW(ToInt(type.substr(1), 10)) : type.c_str();
    std::vector<std::wstring> names;
    ::EnumResourceNamesW(module, rawType, CollectName, reinterpret_cast<LONG_PTR>(&names));
    for (const std::wstring& name : names) {
      const LPCWSTR rawName = name[0] == L'#' ? MAKEINTRESOURCEW(ToInt(name.substr(1), 10)) : name.c_str();
      HRSRC res = ::FindResourceW(module, rawName, rawType);
      const DWORD size = res ? ::SizeofResource(module, res) : 0;
      Json j;
      j.Str("type", type).Str("name", name).Int("size", size);
      if (rawType == MAKEINTRESOURCEW(24) && res != nullptr) {
        const char* data = static_cast<const char*>(::LockResource(::LoadResource(module, res)));
        j.Str("text", data ? Widen(std::string(data, size)) : L"");
      }
      Emit(j);
    }
  }
  ::FreeLibrary(module);
  return 0;
}

// The handles a process holds in the system's handle table (NtQuerySystemInformation,
// SystemHandleInformation), or -1 when that table cannot be read. Wine's GetProcessHandleCount
// always answers 0, while its system handle table is kept by the server and is exact.
long long SystemHandleCount(DWORD pid) {
  struct Entry { ULONG ownerPid; BYTE objectType; BYTE flags; USHORT value; PVOID object; ULONG access; };
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return -1;
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (int attempt = 0; attempt < 8; ++attempt) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == kLengthMismatch) {
      buffer.resize(needed + 4096 > buffer.size() * 2 ? needed + 4096 : buffer.size() * 2);
      continue;
    }
    if (status != 0) return -1;
    const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
    const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
    long long mine = 0;
    for (ULONG i = 0; i < count; ++i) mine += entries[i].ownerPid == pid;
    return mine;
  }
  return -1;
}

// The number of handles a process holds: GetProcessHandleCount, and the count of its entries in
// the system handle table (the one to read under Wine), for watching leaks over time.
int CmdHandles(const Args& a) {
  if (a.positional.empty()) return Usage(L"handles PID");
  const DWORD pid = static_cast<DWORD>(ToInt(a.positional[0], 10));
  HANDLE h = ::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid);
  if (h == nullptr) return Fail("no-process", a.positional[0]);
  DWORD count = 0;
  const bool ok = ::GetProcessHandleCount(h, &count) != FALSE;
  ::CloseHandle(h);
  if (!ok) return Fail("query-failed", a.positional[0]);
  Emit(Json().Int("pid", pid).Int("handles", count).Int("system_handles", SystemHandleCount(pid)));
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

struct Command { const wchar_t* name; int (*run)(const Args&); const wchar_t* usage; };
constexpr Command kCommands[] = {
    {L"find-window", CmdFindWindow, L"[--title T [--contains]] [--class C] [--pid P] [--not HWND]... [--all] [--hidden] [--controls] [--timeout MS]"},
    {L"windows", CmdWindows, L"[--title T] [--class C] [--pid P] [--hidden]"},
    {L"window", CmdWindow, L"HWND"},
    {L"wait-gone", CmdWaitGone, L"HWND [--timeout MS]"},
    {L"controls", CmdControls, L"HWND"},
    {L"watch", CmdWatch, L"HWND [--control ID] [--duration MS] [--interval MS]"},
    {L"dialog", CmdDialog, L"--title T [--class C] [--pid P] [--timeout MS]"},
    {L"answer", CmdAnswer, L"--title T --button TEXT [--mouse] [--pid P] [--timeout MS]"},
    {L"click", CmdClick, L"HWND [--right] [--double]"},
    {L"mouse", CmdMouse, L"X Y [--right] [--double] [--hwnd H]"},
    {L"move", CmdMove, L"X Y"},
    {L"key", CmdKey, L"VK [--hwnd H] [--shift] [--ctrl] [--alt]"},
    {L"set-text", CmdSetText, L"HWND TEXT"},
    {L"close", CmdClose, L"HWND"},
    {L"focus", CmdFocus, L"HWND"},
    {L"fonts", CmdFonts, L"HWND"},
    {L"icons", CmdIcons, L"HWND"},
    {L"popup-menu", CmdPopupMenu, L"[--timeout MS]"},
    {L"menu-choose", CmdMenuChoose, L"TEXT [TEXT...] [--timeout MS]"},
    {L"pixel", CmdPixel, L"X Y"},
    {L"screen", CmdScreen, L""},
    {L"processes", CmdProcesses, L""},
    {L"kill", CmdKill, L"PID [EXITCODE]"},
    {L"read-mem", CmdReadMem, L"PID|NAME ADDR(hex) LEN"},
    {L"write-mem", CmdWriteMem, L"PID|NAME ADDR(hex) HEXBYTES"},
    {L"version-info", CmdVersionInfo, L"PATH"},
    {L"resources", CmdResources, L"PATH"},
    {L"handles", CmdHandles, L"PID"},
    {L"responding", CmdResponding, L"HWND"},
};

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return Usage(L"probe COMMAND [ARGS]");
  const std::wstring name = argv[1];
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    const Args args = ParseArgs(argc, argv, 2);
    // --desktop NAME: look at the windows of another desktop, such as one that
    // `wine explorer /desktop=NAME,WxH program` made.
    if (const auto desktop = args.Get(L"--desktop")) {
      HDESK handle = nullptr;
      PollUntil(TimeoutOf(args, 5000), [&] {
        handle = ::OpenDesktopW(desktop->c_str(), 0, FALSE, GENERIC_ALL);
        return handle != nullptr;
      });
      if (handle == nullptr || !::SetThreadDesktop(handle)) return Fail("no-desktop", *desktop);
    }
    return c.run(args);
  }
  std::wstring all;
  for (const Command& c : kCommands) all += std::wstring(c.name) + L" " + c.usage + L"\n";
  return Usage(L"unknown command " + name + L"; commands:\n" + all);
}
