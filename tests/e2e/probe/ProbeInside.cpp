#include "probe/ProbeInside.h"

#include "probe/probe_shared.h"

namespace probe {

std::vector<std::wstring> SplitTabs(const std::wstring& line) {
  std::vector<std::wstring> out(1);
  for (wchar_t c : line) {
    if (c == L'\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

std::optional<std::wstring> AskInside(HWND window, WPARAM question) {
  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll = self;
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"probe_hook.dll";
  HMODULE module = ::LoadLibraryW(dll.c_str());
  if (module == nullptr) return std::nullopt;
  auto getter = reinterpret_cast<HOOKPROC (*)()>(reinterpret_cast<void*>(::GetProcAddress(module, "ProbeHookProc")));
  HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeShared),
                                        kProbeSection);
  auto* shared = section ? static_cast<ProbeShared*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
  std::optional<std::wstring> answer;
  // The owner answers once its thread has loaded the hook library and taken the message; a slow
  // (emulated, busy) machine may need several seconds for the first load, and the system may take
  // a thread that has not asked for a message for a while as hung. So the question is put without
  // giving up on a "hung" thread, and once more with a fresh hook when it went unanswered. A window
  // that is gone answers at once.
  for (int attempt = 0; attempt < 2 && !answer && getter != nullptr && shared != nullptr && ::IsWindow(window); ++attempt) {
    shared->ready = 0;
    HHOOK hook = ::SetWindowsHookExW(WH_CALLWNDPROC, getter(), module, ::GetWindowThreadProcessId(window, nullptr));
    if (hook != nullptr) {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(window, WM_NULL, question, 0, SMTO_NORMAL, 15000, &ignored);
      ::UnhookWindowsHookEx(hook);
    }
    if (shared->ready) answer = std::wstring(shared->text);
  }
  if (shared != nullptr) ::UnmapViewOfFile(shared);
  if (section != nullptr) ::CloseHandle(section);
  return answer;
}

std::vector<std::wstring> Lines(const std::wstring& all) {
  std::vector<std::wstring> out;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    if (end > start) out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace probe
