// WinINet: the update check's manifest fetch and the Updater's transfer engine. Only the wide
// functions: every text handed over is UTF-16, an address converted from code page 936 by name.
#include <windows.h>
#include <wininet.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kWinInet[] = "WININET.dll";
}

RAVKIT_SYSTEM_IMPORT(kWinInet, InternetOpenW, 20, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetOpenUrlW, 24, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetConnectW, 32, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetSetOptionW, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetReadFile, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetQueryDataAvailable, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetCloseHandle, 4, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpOpenRequestW, 32, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpSendRequestW, 20, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpQueryInfoW, 20, FALSE)
