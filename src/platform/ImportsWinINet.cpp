// WinINet: the update check's manifest fetch and the Updater's transfer engine.
#include <windows.h>
#include <wininet.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kWinInet[] = "WININET.dll";
}

RAVKIT_SYSTEM_IMPORT(kWinInet, InternetOpenA, 20, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetOpenUrlA, 24, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetConnectA, 32, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetSetOptionA, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetReadFile, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetQueryDataAvailable, 16, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, InternetCloseHandle, 4, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpOpenRequestA, 32, nullptr)
RAVKIT_SYSTEM_IMPORT(kWinInet, FtpGetFileSize, 8, INVALID_FILE_SIZE)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpSendRequestA, 20, FALSE)
RAVKIT_SYSTEM_IMPORT(kWinInet, HttpQueryInfoA, 20, FALSE)
