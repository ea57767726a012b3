// Libraries come from the system folder, never from the program's folder or the current one: a
// program downloaded into a folder of other downloads would otherwise load a DLL that someone put
// beside it. Windows only; header-only, as both exes call it first thing in WinMain.
//
// Three parts:
// - the system's known DLLs (kernel32, user32, gdi32, msvcrt) and the common controls, which the
//   manifest binds side by side (a manifest makes the loader ignore .local redirection), are
//   imported as usual;
// - every other library is delay-loaded (cmake/DelayImport.cmake): the hook below loads it at its
//   first use by its full path in the system folder;
// - the default search of LoadLibrary is the system folder alone (SetDefaultDllDirectories, on
//   Windows 8 and on Windows 7 with KB2533623, found at run time), and the current folder is out
//   of it everywhere (SetDllDirectory("")).
#pragma once

#include <windows.h>
#include <delayimp.h>

#include <string>

namespace ravkit::platform {

inline constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// "<system folder>\<name>"; the name alone when the system folder cannot be read.
inline std::string SystemLibraryPath(const char* name) {
  char folder[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return name;
  return std::string(folder, length) + "\\" + name;
}

// The delay-load helper asks before it loads a library: the answer is the module, loaded by its
// full path in the system folder. Nothing for every other notice: the helper goes on as usual.
inline FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notice, PDelayLoadInfo info) {
  if (notice != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) return nullptr;
  HMODULE module = ::LoadLibraryA(SystemLibraryPath(info->szDll).c_str());
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(module));
}

inline void LoadLibrariesFromSystemFolderOnly() {
  __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
    const FARPROC found = ::GetProcAddress(kernel, "SetDefaultDllDirectories");
    if (found != nullptr) {
      (void)reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found))(kSearchSystem32);
    }
  }
  (void)::SetDllDirectoryA("");
}

}  // namespace ravkit::platform
