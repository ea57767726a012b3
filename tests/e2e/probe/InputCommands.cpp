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

namespace {

bool Held(WORD vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

// Waits until `target`'s thread has answered a message: it has handled what came before it.
void Answered(HWND target) {
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(target, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
}

// Waits until the keyboard's state no longer changes under the probe's presses: a window that has
// just come to the front takes that state from the X server once its thread has handled the focus
// change, which on a busy machine comes a while after the switch, and lets go every key the X
// server did not see pressed (synthetic presses among them). Settled is when a Shift pressed now
// is still down after the front window's thread has answered twice, a moment apart: the reset, had
// it been pending, would have let it go. Shift alone does nothing in any window the scenarios key.
// Gives up after about five seconds (the retries of the key then still see a reset).
void KeyboardSettled(HWND target) {
  if (target == nullptr || !::IsWindow(target)) return;
  const ULONGLONG end = ::GetTickCount64() + 5000;
  while (::GetTickCount64() < end) {
    Key(VK_SHIFT, false);
    for (int i = 0; i < 50 && !Held(VK_SHIFT); ++i) ::Sleep(10);
    Answered(target);
    ::Sleep(30);
    Answered(target);
    const bool kept = Held(VK_SHIFT);
    Key(VK_SHIFT, true);
    for (int i = 0; i < 50 && Held(VK_SHIFT); ++i) ::Sleep(10);
    if (kept) return;
  }
}

}  // namespace

int CmdKey(const Args& a) {
  if (a.positional.empty()) return Usage(L"key VK [--hwnd H] [--shift] [--ctrl] [--alt]");
  const auto vk = VirtualKey(a.positional[0]);
  if (!vk) return Usage(L"unknown key " + a.positional[0]);
  if (auto h = a.Get(L"--hwnd")) {
    const HWND before = ::GetForegroundWindow();
    const HWND target = ToHwnd(*h);
    ForegroundOf(target);
    if (::GetForegroundWindow() != before) KeyboardSettled(target);
  }
  std::vector<WORD> modifiers;
  if (a.Has(L"--shift")) modifiers.push_back(VK_SHIFT);
  if (a.Has(L"--ctrl")) modifiers.push_back(VK_CONTROL);
  if (a.Has(L"--alt")) modifiers.push_back(VK_MENU);
  // The modifiers are pressed until the system holds them down. When a window has just come to
  // the front, Wine takes the keyboard's state from the X server once it learns of the new focus,
  // and the X server never saw these synthetic presses: a modifier pressed just before that is let
  // go again, and Ctrl+Shift+F4 arrives as F4 alone. A real keyboard's keys are in that state.
  const auto held = [&] {
    for (WORD m : modifiers)
      if (!Held(m)) return false;
    return true;
  };
  // Nothing but that reset lets the modifiers go, so held just after the key went down means held
  // when it went down. A key that went alone is let go and pressed again with them, as a user
  // whose shortcut did nothing presses it again.
  bool modifiersHeld = false;
  int attempts = 0;
  while (!modifiersHeld && attempts < 3) {
    ++attempts;
    for (int i = 0; i < 20; ++i) {
      for (WORD m : modifiers) Key(m, false);
      ::Sleep(50);
      if (held()) break;
    }
    Key(*vk, false);
    modifiersHeld = held();
    ::Sleep(20);
    Key(*vk, true);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) Key(*it, true);
    // Let go by a reset: the next try waits until the keyboard has settled.
    if (!modifiersHeld) KeyboardSettled(::GetForegroundWindow());
  }
  Emit(Json().Int("vk", *vk).Int("foreground", HwndValue(::GetForegroundWindow())).Bool("modifiers_held", modifiersHeld).Int("attempts", attempts));
  return 0;
}

// Takes a global key as another program would, for MS milliseconds: prints {"held": true|false},
// and at the end {"pressed": N}, the times the key reached this process.
int CmdHoldHotkey(const Args& a) {
  if (a.positional.size() < 2) return Usage(L"hold-hotkey VK MS [--shift] [--ctrl] [--alt]");
  const auto vk = VirtualKey(a.positional[0]);
  if (!vk) return Usage(L"unknown key " + a.positional[0]);
  UINT modifiers = 0;
  if (a.Has(L"--shift")) modifiers |= MOD_SHIFT;
  if (a.Has(L"--ctrl")) modifiers |= MOD_CONTROL;
  if (a.Has(L"--alt")) modifiers |= MOD_ALT;
  const bool held = ::RegisterHotKey(nullptr, 1, modifiers, *vk) != FALSE;
  Emit(Json().Bool("held", held));
  int pressed = 0;
  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(ToInt(a.positional[1], 10));
  for (ULONGLONG now = ::GetTickCount64(); now < end; now = ::GetTickCount64()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_HOTKEY) {
        ++pressed;
        Emit(Json().Int("pressed", pressed));
      }
    }
  }
  if (held) ::UnregisterHotKey(nullptr, 1);
  return 0;
}

}  // namespace probe
