// Owns a WinINet handle (session, connection or request) and closes it once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/UniqueHandle.h"
#include "platform/WinInetCalls.h"

namespace ravkit {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  // A handle exists only where WinINet was loaded and its functions found.
  static void Close(Handle h) { platform::WinInet().closeHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

}  // namespace ravkit
