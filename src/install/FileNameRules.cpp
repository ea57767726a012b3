#include "install/FileNameRules.h"

#include <string>

namespace ravkit::install {
namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }

// The digits Windows reads after COM and LPT as a device's number: 1-9, and the superscripts
// ¹ ² ³, which it reads as 1, 2 and 3.
bool IsDeviceDigit(wchar_t c) { return (c >= L'1' && c <= L'9') || c == 0xB9 || c == 0xB2 || c == 0xB3; }

}  // namespace

bool IsDeviceName(std::wstring_view component) {
  std::wstring base;
  for (const wchar_t c : component.substr(0, component.find(L'.'))) base += Upper(c);
  // Windows also ignores spaces before the extension: "nul .txt" is the device.
  while (!base.empty() && base.back() == L' ') base.pop_back();
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         IsDeviceDigit(base[3]);
}

bool IsSafeComponent(std::wstring_view component) {
  if (component.empty() || component == L"." || component == L"..") return false;
  if (component.back() == L'.' || component.back() == L' ') return false;
  return !IsDeviceName(component);
}

bool IsPlainFileName(std::wstring_view name) {
  if (!IsSafeComponent(name) || name.find(L"..") != std::wstring_view::npos) return false;
  return name.find_first_of(L"\\/:") == std::wstring_view::npos;
}

bool SameComponent(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::wstring_view FirstComponent(std::wstring_view relative) { return relative.substr(0, relative.find(L'\\')); }

std::wstring_view LastComponent(std::wstring_view relative) {
  const std::size_t last = relative.rfind(L'\\');
  return last == std::wstring_view::npos ? relative : relative.substr(last + 1);
}

}  // namespace ravkit::install
