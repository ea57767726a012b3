// WinINet for both programs: a handle that closes itself once, the one user agent, a direct session,
// and the time-outs put on every handle. Only WinINet's wide functions are bound (ImportsWinINet.cpp).
#pragma once

#include <windows.h>
#include <wininet.h>

#include <initializer_list>

#include "platform/UniqueHandle.h"

namespace ravkit {

namespace handle_close {
inline void Internet(HINTERNET h) { ::InternetCloseHandle(h); }
}  // namespace handle_close

using InternetHandle = UniqueHandle<HINTERNET, handle_close::Internet>;

namespace platform {

// ASCII: sent as these bytes, whatever the system.
inline constexpr wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct InternetTimeouts {
  DWORD connectMs;
  DWORD sendMs;
  DWORD receiveMs;  // also the wait for each block of data
};

// Put on a session, a connection and a request alike: some WinINet versions take a session's
// receive time-out only from the connection or the request. A time-out that cannot be set leaves
// WinINet's own.
inline void SetTimeouts(HINTERNET handle, const InternetTimeouts& timeouts) {
  DWORD connect = timeouts.connectMs, send = timeouts.sendMs, receive = timeouts.receiveMs;
  (void)::InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  (void)::InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &send, sizeof send);
  (void)::InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
  (void)::InternetSetOptionW(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &receive, sizeof receive);
}

// A direct connection (no proxy is configured or looked up) with these time-outs; empty on failure.
inline InternetHandle OpenDirectSession(const InternetTimeouts& timeouts) {
  InternetHandle session(::InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (session) SetTimeouts(session, timeouts);
  return session;
}

}  // namespace platform
}  // namespace ravkit
