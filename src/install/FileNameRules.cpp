#include "install/FileNameRules.h"

#include <string>

#include "common/Gbk.h"

namespace ravkit::install {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

bool IsDeviceName(std::string_view component) {
  std::string base;
  for (const char c : component.substr(0, component.find('.'))) base += Upper(c);
  // Windows also ignores spaces before the extension: "nul .txt" is the device.
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsSafeComponent(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  if (component.back() == '.' || component.back() == ' ') return false;
  return !IsDeviceName(component);
}

bool IsPlainFileName(std::string_view name) {
  if (!IsSafeComponent(name) || name.find("..") != std::string_view::npos) return false;
  bool plain = true;
  gbk::ForEachChar(name, [&](std::size_t i, std::size_t n) {
    if (n == 1 && (name[i] == '\\' || name[i] == '/' || name[i] == ':')) plain = false;
  });
  return plain;
}

bool SameComponent(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = gbk::CharLength(a, i);
    if (n != gbk::CharLength(b, i)) return false;
    if (n == 1 ? Upper(a[i]) != Upper(b[i]) : a.substr(i, 2) != b.substr(i, 2)) return false;
    i += n;
  }
  return true;
}

namespace {

// The positions of the separators of a relative path, in order.
template <class Each>
void ForEachSeparator(std::string_view relative, Each each) {
  gbk::ForEachChar(relative, [&](std::size_t i, std::size_t n) {
    if (n == 1 && relative[i] == '\\') each(i);
  });
}

}  // namespace

std::string_view FirstComponent(std::string_view relative) {
  std::size_t first = std::string_view::npos;
  ForEachSeparator(relative, [&](std::size_t i) {
    if (first == std::string_view::npos) first = i;
  });
  return relative.substr(0, first);
}

std::string_view LastComponent(std::string_view relative) {
  std::size_t last = std::string_view::npos;
  ForEachSeparator(relative, [&](std::size_t i) { last = i; });
  return last == std::string_view::npos ? relative : relative.substr(last + 1);
}

}  // namespace ravkit::install
