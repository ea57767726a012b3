// The probe's command line: positional arguments and --options, numbers and handles, polling.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace probe {

// Options keep their command-line order and may repeat: Get returns the first value of a name, All
// returns every one, as the repeatable --not needs.
struct Args {
  std::vector<std::wstring> positional;
  std::vector<std::pair<std::wstring, std::wstring>> options;  // "--name" -> value ("" for flags)

  std::optional<std::wstring> Get(const wchar_t* name) const {
    for (const auto& [k, v] : options)
      if (k == name) return v;
    return std::nullopt;
  }
  std::vector<std::wstring> All(const wchar_t* name) const {
    std::vector<std::wstring> out;
    for (const auto& [k, v] : options)
      if (k == name) out.push_back(v);
    return out;
  }
  bool Has(const wchar_t* name) const { return Get(name).has_value(); }
};

// Options that take no value.
inline bool IsFlag(const std::wstring& name) {
  // An option missing from this list swallows the argument after it, so a new flag must be added
  // here.
  static const wchar_t* const kFlags[] = {L"--right", L"--all", L"--hidden", L"--shift", L"--ctrl",
                                          L"--alt", L"--mouse", L"--contains", L"--double", L"--controls"};
  for (const wchar_t* f : kFlags)
    if (name == f) return true;
  return false;
}

// A non-flag option takes the next argument whatever it looks like, or "" when it is the last.
// "-5" has a single dash and stays positional, so negative coordinates work.
inline Args ParseArgs(int argc, wchar_t** argv, int first) {
  Args a;
  for (int i = first; i < argc; ++i) {
    std::wstring s = argv[i];
    if (s.size() > 2 && s.rfind(L"--", 0) == 0) {
      if (IsFlag(s) || i + 1 >= argc) a.options.emplace_back(s, L"");
      else a.options.emplace_back(s, argv[++i]);
    } else {
      a.positional.push_back(s);
    }
  }
  return a;
}

// Base 0 reads the prefix: "0x10" is 16 and "010" is 8, while base 10 reads "010" as 10. Text
// without a number gives 0.
inline long long ToInt(const std::wstring& s, int base = 0) { return std::wcstoll(s.c_str(), nullptr, base); }
inline HWND ToHwnd(const std::wstring& s) { return reinterpret_cast<HWND>(static_cast<intptr_t>(ToInt(s))); }
inline long long HwndValue(HWND h) { return static_cast<long long>(reinterpret_cast<uintptr_t>(h)); }

inline DWORD TimeoutOf(const Args& a, DWORD fallback) {
  const auto t = a.Get(L"--timeout");
  return t ? static_cast<DWORD>(ToInt(*t)) : fallback;
}

// Polls `found` every 20 ms until it returns true or the time is up.
template <class F>
bool PollUntil(DWORD timeoutMs, F found) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. `found` runs once even with a zero time-out.
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (found()) return true;
    if (::GetTickCount() - start >= timeoutMs) return false;
    ::Sleep(20);
  }
}

}  // namespace probe
