// What probe.exe and probe_hook.dll share to read a pop-up menu inside its own process.
#pragma once

#include <windows.h>

inline constexpr wchar_t kProbeSection[] = L"RavkitProbeSection";
inline constexpr WPARAM kProbeMenuMagic = 0x52564B4D;   // "RVKM": describe the pop-up menu of this window
inline constexpr WPARAM kProbeFontsMagic = 0x52564B46;  // "RVKF": describe the fonts of this window and its children
inline constexpr WPARAM kProbeIconsMagic = 0x52564B49;  // "RVKI": describe the icons of this window

struct ProbeShared {
  static constexpr std::size_t kChars = 16000;
  volatile LONG ready;
  int count;  // items of the menu, -1 when the window had none
  wchar_t text[kChars];
};
