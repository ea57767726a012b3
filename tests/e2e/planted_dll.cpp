// A DLL that someone put beside a program: when any process loads it, it says so in
// "planted-loaded.txt" beside itself (one line: the loading program's path, "<-" and the name it
// was loaded under), and stays loaded.
// Copied under the names of libraries the programs use, it shows whether they load a library from
// their own folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH * 2);
  if (length == 0 || length >= MAX_PATH * 2) return TRUE;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (slash == nullptr) return TRUE;
  wchar_t name[MAX_PATH] = {};
  wcsncpy(name, slash + 1, MAX_PATH - 1);
  wcscpy(slash + 1, L"planted-loaded.txt");
  wchar_t program[MAX_PATH * 2] = {};
  const DWORD programLength = ::GetModuleFileNameW(nullptr, program, MAX_PATH * 2);
  HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  ::WriteFile(file, program, programLength * sizeof(wchar_t), &written, nullptr);
  ::WriteFile(file, L" <- ", 8, &written, nullptr);
  ::WriteFile(file, name, static_cast<DWORD>(wcslen(name) * sizeof(wchar_t)), &written, nullptr);
  ::WriteFile(file, L"\r\n", 4, &written, nullptr);
  ::CloseHandle(file);
  return TRUE;
}
