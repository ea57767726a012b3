/*
 * Judges a name by its bytes alone, without touching the disk: a plain file name must be a safe
 * component, which must not be a device name.
 */
#include "updater/FileNameRules.h"

#include <string>

#include "common/Gbk.h"

namespace ravkit::updater {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool IsDeviceName(std::string_view component) {
  std::string base;
  for (const char c : component.substr(0, component.find('.'))) base += Upper(c);
  // Windows also ignores spaces before the extension: "nul .txt" is the device.
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  // "com1.txt" becomes "COM1" and matches; "COM0" and "COM10" do not.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsSafeComponent(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  // Windows drops trailing dots and spaces, so "a.txt." would open "a.txt".
  if (component.back() == '.' || component.back() == ' ') return false;
  return !IsDeviceName(component);
}

bool IsPlainFileName(std::string_view name) {
  if (!IsSafeComponent(name) || name.find("..") != std::string_view::npos) return false;
  bool plain = true;
  // The second byte of a two-byte GBK character can equal the backslash, so only single-byte
  // characters count as separators.
  gbk::ForEachChar(name, [&](std::size_t i, std::size_t n) {
    if (n == 1 && (name[i] == '\\' || name[i] == '/' || name[i] == ':')) plain = false;
  });
  return plain;
}

}  // namespace ravkit::updater
