// Which of the system's message box icons is shown in a screen rectangle, told by its pixels:
// "error", "question", "warning", "information", or "" when none matches.
#pragma once

#include <windows.h>

#include <string>

namespace probe {

std::wstring IconKind(const RECT& screenRect);

}  // namespace probe
