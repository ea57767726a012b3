// UniqueHandle traits for the Win32 handle kinds the programs own.
#pragma once

#include <windows.h>

#include "platform/UniqueHandle.h"

namespace ravkit {

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h); }
};
using KernelHandle = UniqueHandle<KernelHandleTraits>;

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(Handle h) { ::FindClose(h); }
};
using FindHandle = UniqueHandle<FindHandleTraits>;

struct ModuleHandleTraits {
  using Handle = HMODULE;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle h) { ::FreeLibrary(h); }
};
using ModuleHandle = UniqueHandle<ModuleHandleTraits>;

}  // namespace ravkit
