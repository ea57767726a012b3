// Starting another program: the Updater from Ravkit, Ravkit again from the Updater or after an
// install was mended. Windows only; header-only, as both exes use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/Win32Handles.h"

namespace ravkit::platform {

// Starts `commandLine` with its window shown normally and waits up to `readyMs` for the new
// process to take input (0: not at all). `application` names the file to run; empty, the command
// line's first item does. Both are UTF-16 whole, so a path in any script starts what it names.
// Returns 0 when it started, otherwise the system's error code. With `started`, the new process's
// handle is handed back there. The one way the programs start one.
inline uint32_t StartProgram(const std::wstring& application, std::wstring commandLine, uint32_t readyMs,
                             KernelHandle* started = nullptr) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return ::GetLastError();
  }
  KernelHandle processHandle(process.hProcess);
  const KernelHandle threadHandle(process.hThread);
  if (readyMs != 0) (void)::WaitForInputIdle(processHandle, readyMs);
  if (started != nullptr) *started = std::move(processHandle);
  return 0;
}

// Starts the program file at `path` with the path alone as its command line, quoted, and as the
// application name too: a folder with spaces can never start another program.
inline uint32_t StartProgramFile(const std::wstring& path, uint32_t readyMs, KernelHandle* started = nullptr) {
  return StartProgram(path, L"\"" + path + L"\"", readyMs, started);
}

}  // namespace ravkit::platform
