#include "install/ZipEntryPath.h"

#include <vector>

#include "common/WideUtf8.h"
#include "install/FileNameRules.h"

namespace ravkit::install {
namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

}  // namespace

std::optional<std::wstring> ZipEntryName(std::string_view stored, bool markedUtf8, const GbkDecoder& gbk) {
  return markedUtf8 ? WideFromUtf8(stored) : gbk.WideFromGbk(stored);
}

std::optional<ZipEntryTarget> SafeZipEntryPath(std::wstring_view name) {
  if (name.empty() || IsSeparator(name[0])) return std::nullopt;  // absolute or UNC

  std::vector<std::wstring> components;
  std::wstring current;
  bool endsWithSeparator = false;
  for (const wchar_t c : name) {
    endsWithSeparator = false;
    if (c == L':') return std::nullopt;  // a drive letter or an alternate data stream
    if (c == L'\0') return std::nullopt;
    if (IsSeparator(c)) {
      endsWithSeparator = true;
      if (current == L"..") return std::nullopt;
      if (!current.empty() && current != L".") components.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (current == L"..") return std::nullopt;
  if (!current.empty() && current != L".") components.push_back(current);
  if (components.empty()) return std::nullopt;
  // A device name would open the device, and a name ending in a dot or a space would be written
  // under another name than the one checked.
  for (const std::wstring& component : components)
    if (!IsSafeComponent(component)) return std::nullopt;

  ZipEntryTarget target;
  target.isFolder = endsWithSeparator;
  for (const std::wstring& component : components) {
    if (!target.relativePath.empty()) target.relativePath += L'\\';
    target.relativePath += component;
  }
  return target;
}

}  // namespace ravkit::install
