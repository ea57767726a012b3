// Which of the system's message box icons is shown in a screen rectangle, told by its pixels:
// "error", "question", "warning", "information", or "" when none matches.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace probe {

std::wstring IconKind(const RECT& screenRect);

// The pixels of a screen rectangle as the screen shows them, row by row, 32 bits each (0x00RRGGBB).
std::vector<uint32_t> ScreenPixels(const RECT& screenRect);

}  // namespace probe
