// Reading the running executable's own path whole, in the program's code page. Windows only;
// header-only, as both exes use it. The rules it follows are in platform/OwnPathRules.h.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/OwnPathRules.h"

namespace ravkit::platform {

inline constexpr UINT kProgramCodePage = 936;  // GBK, the code page of every narrow text here

// A conversion with WideCharToMultiByte's arguments (no default character given): the system's
// own by default; Ravkit passes one through its binding table.
using WideToNarrow = int (*)(UINT codePage, DWORD flags, const wchar_t* wide, int wideLength, char* narrow,
                             int narrowSize, BOOL* usedDefault);

inline int SystemWideToNarrow(UINT codePage, DWORD flags, const wchar_t* wide, int wideLength, char* narrow,
                              int narrowSize, BOOL* usedDefault) {
  return ::WideCharToMultiByte(codePage, flags, wide, wideLength, narrow, narrowSize, nullptr, usedDefault);
}

// The executable's path as GetModuleFileNameW gives it, with a buffer grown until the path fits,
// converted to GBK without best-fit characters (one that looks alike would name another file).
// Give it to WholePath before acting on any folder: a path that cannot be read whole names none.
inline NarrowedPath ReadOwnPath(WideToNarrow convert = SystemWideToNarrow) {
  const std::optional<std::wstring> wide = ReadGrowing<wchar_t>([](wchar_t* buffer, std::size_t capacity) {
    return static_cast<std::size_t>(::GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(capacity)));
  });
  NarrowedPath narrowed;
  if (!wide) return narrowed;
  const int wideLength = static_cast<int>(wide->size());
  const int needed = convert(kProgramCodePage, WC_NO_BEST_FIT_CHARS, wide->data(), wideLength, nullptr, 0, nullptr);
  if (needed <= 0) return narrowed;
  narrowed.text.assign(static_cast<std::size_t>(needed), '\0');
  BOOL usedDefault = FALSE;
  const int written = convert(kProgramCodePage, WC_NO_BEST_FIT_CHARS, wide->data(), wideLength, narrowed.text.data(),
                              needed, &usedDefault);
  narrowed.converted = written == needed;
  narrowed.usedDefault = usedDefault != FALSE;
  return narrowed;
}

}  // namespace ravkit::platform
