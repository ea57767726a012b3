// The WinINet functions the program calls, found at their first use (see LateLibrary.h). A member
// is nullptr when the library or the function is missing: the caller then treats the server as
// unreachable. Header-only.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/LateLibrary.h"

namespace ravkit::platform {

struct WinInetCalls {
  decltype(&::InternetOpenA) open = nullptr;
  decltype(&::InternetConnectA) connect = nullptr;
  decltype(&::HttpOpenRequestA) openRequest = nullptr;
  decltype(&::InternetSetOptionA) setOption = nullptr;
  decltype(&::HttpSendRequestA) sendRequest = nullptr;
  decltype(&::InternetReadFile) readFile = nullptr;
  decltype(&::InternetCloseHandle) closeHandle = nullptr;

  bool Complete() const {
    return open && connect && openRequest && setOption && sendRequest && readFile && closeHandle;
  }
};

inline const WinInetCalls& WinInet() {
  static const WinInetCalls calls = [] {
    constexpr char kLibrary[] = "wininet.dll";
    WinInetCalls c;
    c.open = LateFunction<decltype(c.open)>(kLibrary, "InternetOpenA");
    c.connect = LateFunction<decltype(c.connect)>(kLibrary, "InternetConnectA");
    c.openRequest = LateFunction<decltype(c.openRequest)>(kLibrary, "HttpOpenRequestA");
    c.setOption = LateFunction<decltype(c.setOption)>(kLibrary, "InternetSetOptionA");
    c.sendRequest = LateFunction<decltype(c.sendRequest)>(kLibrary, "HttpSendRequestA");
    c.readFile = LateFunction<decltype(c.readFile)>(kLibrary, "InternetReadFile");
    c.closeHandle = LateFunction<decltype(c.closeHandle)>(kLibrary, "InternetCloseHandle");
    return c;
  }();
  return calls;
}

}  // namespace ravkit::platform
