// The Win32 handle kinds the programs own.
#pragma once

#include <windows.h>

#include "platform/UniqueHandle.h"

namespace ravkit {

namespace handle_close {
// Closing functions of our own: the system's are imported from DLLs, and an imported function's
// address is no constant a template can hold.
inline void Kernel(HANDLE h) { ::CloseHandle(h); }
inline void Find(HANDLE h) { ::FindClose(h); }
}  // namespace handle_close

// Processes, threads, mutexes: null when there is none.
using KernelHandle = UniqueHandle<HANDLE, handle_close::Kernel>;
// Files (CreateFile) and process snapshots: INVALID_HANDLE_VALUE when there is none.
using FileHandle = UniqueHandle<HANDLE, handle_close::Kernel, NoHandle::AllOnes>;
using FindHandle = UniqueHandle<HANDLE, handle_close::Find, NoHandle::AllOnes>;

}  // namespace ravkit
