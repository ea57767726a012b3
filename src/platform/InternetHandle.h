// Owns a WinINet handle (session, connection or request) and closes it once.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "platform/UniqueHandle.h"

namespace ravkit {

namespace handle_close {
inline void Internet(HINTERNET h) { ::InternetCloseHandle(h); }
}  // namespace handle_close

using InternetHandle = UniqueHandle<HINTERNET, handle_close::Internet>;

}  // namespace ravkit
