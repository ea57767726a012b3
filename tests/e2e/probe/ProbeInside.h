// Questions answered by probe_hook.dll inside the thread that owns a window (see probe_hook.cpp):
// a pop-up menu's items, the fonts and icons of a window, which Wine does not tell other processes.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace probe {

// The hook's answer, as text, or nothing when the DLL could not be hooked in or did not answer.
std::optional<std::wstring> AskInside(HWND window, WPARAM question);

std::vector<std::wstring> Lines(const std::wstring& all);
std::vector<std::wstring> SplitTabs(const std::wstring& line);

}  // namespace probe
