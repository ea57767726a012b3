// Owns a WinINet handle (session, connection or request) and closes it once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/UniqueHandle.h"

namespace ravkit {

struct InternetHandleTraits {
  using Handle = HINTERNET;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::InternetCloseHandle(h); }
};
using InternetHandle = UniqueHandle<InternetHandleTraits>;

}  // namespace ravkit
