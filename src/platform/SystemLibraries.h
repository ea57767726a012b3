// Libraries come from the system folder, never from the program's folder or the current one: a
// program downloaded into a folder of other downloads would otherwise load a DLL that someone put
// beside it. Windows only; header-only, as both exes call it first thing in WinMain.
//
// Three parts:
// - the system's known DLLs (kernel32, user32, gdi32, msvcrt) and the common controls, which the
//   manifest binds side by side (a manifest makes the loader ignore .local redirection), are
//   imported as usual;
// - every function of any other library is bound at its first call, from the library loaded by its
//   full path in the system folder (src/platform, files Imports*.cpp);
// - the default search of LoadLibrary is the system folder alone (SetDefaultDllDirectories, on
//   Windows 8 and on Windows 7 with KB2533623, found at run time), and the current folder is out
//   of it everywhere (SetDllDirectory("")), for whatever else loads a library by its name.
#pragma once

#include <windows.h>
#include <commctrl.h>

namespace ravkit::platform {

inline constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

// What the system's libraries load for the program, by name (tests/exe lists them too).
inline constexpr const wchar_t* kLoadedOnOurBehalf[] = {L"uxtheme.dll", L"msimg32.dll"};

inline void LoadLibrariesFromSystemFolderOnly() {
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll")) {
    const FARPROC found = ::GetProcAddress(kernel, "SetDefaultDllDirectories");
    if (found != nullptr) {
      (void)reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found))(kSearchSystem32);
    }
  }
  (void)::SetDllDirectoryW(L"");
  wchar_t folder[MAX_PATH] = {};
  const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 16) return;
  for (const wchar_t* name : kLoadedOnOurBehalf) {
    wchar_t path[MAX_PATH] = {};
    lstrcpyW(path, folder);
    lstrcatW(path, L"\\");
    lstrcatW(path, name);
    // Kept loaded for the program's life: every later load by name gets this one.
    (void)::LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  (void)::LoadLibraryW(L"comctl32.dll");
}

// InitCommonControlsEx of the common controls loaded above. False when they could not be loaded.
inline bool InitCommonControls6(DWORD classes) {
  using InitCall = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const HMODULE controls = ::GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) return false;
  const FARPROC found = ::GetProcAddress(controls, "InitCommonControlsEx");
  if (found == nullptr) return false;
  const INITCOMMONCONTROLSEX wanted{sizeof wanted, classes};
  return reinterpret_cast<InitCall>(reinterpret_cast<void (*)()>(found))(&wanted) != FALSE;
}

}  // namespace ravkit::platform
