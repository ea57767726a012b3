// Names the Updater will create or start: no device names, no names Windows would change. Portable;
// names are GBK.
#pragma once

#include <string_view>

namespace ravkit::install {

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any case, with or without an extension ("nul.txt"
// opens the device too).
bool IsDeviceName(std::string_view component);

// One path component that Windows keeps as written: not empty, not "." or "..", no device name,
// and not ending in a dot or a space (Windows drops those, so "a.exe." would be "a.exe").
bool IsSafeComponent(std::string_view component);

// The program the Updater starts at the end (item 5): a plain file name in the program folder,
// with no "\", "/" or ":" (whole GBK characters are skipped: the trail byte 0x5C of "誠" is no
// backslash), no "..", and a safe component.
bool IsPlainFileName(std::string_view name);

// Whether Windows reads two components as one name: the same characters, ASCII letters in either
// case (a double-byte character is compared whole, so its trail byte is never folded).
bool SameComponent(std::string_view a, std::string_view b);

// The first and the last component of a relative path whose components are joined by "" (a
// trail byte 0x5C is no separator).
std::string_view FirstComponent(std::string_view relative);
std::string_view LastComponent(std::string_view relative);

}  // namespace ravkit::install
