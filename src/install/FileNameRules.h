// Names the Updater will create or start: no device names, no names Windows would change. Portable;
// names are wide (UTF-16 on Windows), as the file system keeps them.
#pragma once

#include <string_view>

namespace ravkit::install {

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 in any case, with or without an extension ("nul.txt"
// opens the device too); COM and LPT with a superscript 1, 2 or 3 are devices too.
bool IsDeviceName(std::wstring_view component);

// One path component that Windows keeps as written: not empty, not "." or "..", no device name,
// and not ending in a dot or a space (Windows drops those, so "a.exe." would be "a.exe").
bool IsSafeComponent(std::wstring_view component);

// The program the Updater starts at the end (item 5): a plain file name in the program folder,
// with no "\", "/" or ":", no "..", and a safe component.
bool IsPlainFileName(std::wstring_view name);

// Whether Windows reads two components as one name: the same characters, ASCII letters in either
// case. Other letters are compared as they are: a name that differs from another only in the case
// of such a letter counts as another name, which refuses rather than replaces.
bool SameComponent(std::wstring_view a, std::wstring_view b);

// The first and the last component of a relative path whose components are joined by "\".
std::wstring_view FirstComponent(std::wstring_view relative);
std::wstring_view LastComponent(std::wstring_view relative);

}  // namespace ravkit::install
