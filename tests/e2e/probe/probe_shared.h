// What probe.exe and probe_hook.dll share to read a pop-up menu inside its own process.
#pragma once

#include <windows.h>

inline constexpr wchar_t kProbeSection[] = L"RavkitProbeSection";
inline constexpr WPARAM kProbeMenuMagic = 0x52564B4D;   // "RVKM": describe the pop-up menu of this window
inline constexpr WPARAM kProbeFontsMagic = 0x52564B46;  // "RVKF": describe the fonts of this window and its children
inline constexpr WPARAM kProbeIconsMagic = 0x52564B49;  // "RVKI": describe the icons of this window
inline constexpr WPARAM kProbeCodePageMagic = 0x52564B43;  // "RVKC": the code pages of this window's process

struct ProbeShared {
  static constexpr std::size_t kChars = 16000;
  volatile LONG ready;
  int count;  // items of the menu, -1 when the window had none
  wchar_t text[kChars];
};

// The timer and hot-key messages a window's thread takes, as probe_hook.dll's message hook records
// them into a section named kMessageSectionPrefix + the thread's id (`probe messages`).
inline constexpr wchar_t kMessageSectionPrefix[] = L"RavkitProbeMessages_";
inline constexpr WPARAM kProbeMarkMagic = 0x52564B52;  // "RVKR": a WM_NULL the probe posts as a mark

struct MessageRecord {
  DWORD tick;  // GetTickCount when the thread took the message
  UINT message;
  WPARAM id;   // the timer's or hot key's id
};

struct MessageLog {
  static constexpr LONG kRecords = 8192;
  volatile LONG count;  // records written; the hook writes one, then counts it
  MessageRecord records[kRecords];
};
