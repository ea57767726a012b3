// What the probe knows about windows: texts, classes, places, the JSON line of a window, finding
// top-level windows and children, and the pointer and keyboard as a user works them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeOutput.h"

namespace probe {

std::wstring TextOf(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
DWORD PidOf(HWND hwnd);
RECT ClientOnScreen(HWND hwnd);
// The line of a top-level window: hwnd, pid, tid, class, title, rect, client, style, ...
Json WindowJson(HWND hwnd);

struct WindowQuery {
  std::optional<std::wstring> title;
  bool titleContains = false;
  std::optional<std::wstring> cls;
  std::optional<DWORD> pid;
  std::vector<HWND> excluded;
  bool includeHidden = false;

  bool Matches(HWND hwnd) const;
};

// --title, --contains, --class, --pid, --not, --hidden.
WindowQuery QueryOf(const Args& a);
std::vector<HWND> TopLevelWindows();
std::vector<HWND> FindWindows(const WindowQuery& q);
// Direct children in creation order (the order of the sibling chain).
std::vector<HWND> ChildrenOf(HWND parent);
bool IsIconStatic(HWND h);
bool HasIcon(HWND h);
std::wstring WithoutAmpersands(const std::wstring& s);

// Input.
void ForegroundOf(HWND hwnd);
bool PointerAt(int x, int y);
void PointerTo(int x, int y);
void MouseAt(int x, int y, bool right, bool twice);
std::optional<WORD> VirtualKey(const std::wstring& name);
void Key(WORD vk, bool up);

}  // namespace probe
