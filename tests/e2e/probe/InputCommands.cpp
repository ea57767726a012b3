// Commands that press mouse buttons and keys as a user does.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"

namespace probe {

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

}  // namespace probe
