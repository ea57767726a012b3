#include "probe/ProbeWindows.h"

namespace probe {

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

bool WindowQuery::Matches(HWND hwnd) const {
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

namespace {

BOOL CALLBACK CollectWindow(HWND h, LPARAM p) {
  reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
  return TRUE;
}

}  // namespace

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

// The question goes to the box's own thread. On a busy machine that thread may take a few seconds
// to answer; a box whose thread does not answer at all still ends the wait.
bool HasIcon(HWND h) {
  DWORD_PTR icon = 0;
  ::SendMessageTimeoutW(h, STM_GETICON, 0, 0, SMTO_NORMAL, 10000, &icon);
  return icon != 0;
}

std::wstring WithoutAmpersands(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s)
    if (c != L'&') out += c;
  return out;
}

void ForegroundOf(HWND hwnd) {
  HWND root = ::GetAncestor(hwnd, GA_ROOT);
  if (root == nullptr) root = hwnd;
  ::SetForegroundWindow(root);
  // Returns as soon as it is in front; a slow (emulated) machine may need a second or two.
  PollUntil(3000, [&] { return ::GetForegroundWindow() == root; });
}

namespace {

// One mouse press or release at (x, y). The position travels with the button: the system may not
// have taken the pointer's last move yet when a busy program's thread has not read it from the X
// server, and a bare press would land where the pointer was before. Wine maps an absolute
// position as left + (dx * width) / 65536, so the smallest dx that maps to x is taken.
void MouseButton(bool right, bool down, int x, int y) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN);
  const int height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = static_cast<LONG>((static_cast<long long>(x) * 65536 + width - 1) / width);
  in.mi.dy = static_cast<LONG>((static_cast<long long>(y) * 65536 + height - 1) / height);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE |
                  (right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                         : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP));
  ::SendInput(1, &in, sizeof in);
}

}  // namespace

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

namespace {

// Whether a pop-up menu is shown anywhere on the desktop.
bool PopupMenuShown() {
  HWND menu = nullptr;
  while ((menu = ::FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
    if (::IsWindowVisible(menu)) return true;
  return false;
}

}  // namespace

// A press reaches a program only when its thread takes input again, which can be long after a
// busy handler on a slow (emulated) machine. The button is pressed once the window under the
// pointer answers, as a user presses on a window that reacts; a right button stays down until a
// pop-up menu shows (at most a second), because a menu that opens on the press and then finds
// the release already queued closes at once under Wine, where a user's slower hand never does.
void MouseAt(int x, int y, bool right, bool twice) {
  PointerTo(x, y);
  if (HWND under = ::WindowFromPoint(POINT{x, y})) {
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(under, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  }
  for (int i = 0; i < (twice ? 2 : 1); ++i) {
    const bool menuBefore = PopupMenuShown();
    MouseButton(right, true, x, y);
    ::Sleep(30);
    if (right && !twice && !menuBefore) PollUntil(1000, PopupMenuShown);
    MouseButton(right, false, x, y);
    ::Sleep(30);
  }
}

namespace {

struct KeyName { const wchar_t* name; WORD vk; };
constexpr KeyName kKeys[] = {
    {L"ESC", VK_ESCAPE}, {L"ESCAPE", VK_ESCAPE}, {L"TAB", VK_TAB}, {L"RETURN", VK_RETURN}, {L"ENTER", VK_RETURN},
    {L"SPACE", VK_SPACE}, {L"F1", VK_F1}, {L"F2", VK_F2}, {L"F3", VK_F3}, {L"F4", VK_F4}, {L"UP", VK_UP}, {L"DOWN", VK_DOWN},
    {L"LEFT", VK_LEFT}, {L"RIGHT", VK_RIGHT}, {L"BACK", VK_BACK}, {L"DELETE", VK_DELETE},
    {L"HOME", VK_HOME}, {L"END", VK_END}, {L"SHIFT", VK_SHIFT}, {L"CONTROL", VK_CONTROL}, {L"ALT", VK_MENU},
};

}  // namespace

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

}  // namespace probe
