// What probe.exe and probe_hook.dll share to read a pop-up menu inside its own process.
#pragma once

#include <windows.h>

inline constexpr wchar_t kProbeMenuSection[] = L"RavkitProbeMenuSection";
inline constexpr WPARAM kProbeMenuMagic = 0x52564B4D;  // "RVKM": a WM_NULL meant for the hook

struct ProbeMenuShared {
  static constexpr std::size_t kChars = 16000;
  volatile LONG ready;
  int count;  // items of the menu, -1 when the window had none
  wchar_t text[kChars];
};
