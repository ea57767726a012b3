// ZIP entry names, any bytes, read both ways an archive may store them (marked as UTF-8, and not
// marked: GBK): a name that is not valid in its encoding is refused, and an accepted name never
// leaves the unpack folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "../unit/IconvWide.h"
#include "install/FileNameRules.h"
#include "install/ZipEntryPath.h"

namespace {

void Check(std::string_view stored, bool markedUtf8) {
  using namespace ravkit::install;
  static const ravkit::fakes::IconvGbk gbk;
  const auto name = ZipEntryName(stored, markedUtf8, gbk);
  // Read in its own encoding only: a marked name is UTF-8, an unmarked one GBK, exactly.
  if (name && markedUtf8 && ravkit::Utf8FromWide(*name) != stored) __builtin_trap();
  if (name && !markedUtf8 && ravkit::fakes::GbkFromWide(*name) != std::string(stored)) __builtin_trap();
  if (!name) return;
  const auto target = SafeZipEntryPath(*name);
  if (!target) return;
  const std::wstring& path = target->relativePath;
  if (path.empty() || path[0] == L'\\') __builtin_trap();
  if (path.find_first_of(L":/") != std::wstring::npos || path.find(L'\0') != std::wstring::npos) __builtin_trap();
  // Every component one that Windows keeps as written: no "..", no device, no trailing dot or space.
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find(L'\\', start);
    if (!IsSafeComponent(std::wstring_view(path).substr(start, end - start))) __builtin_trap();
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view stored(reinterpret_cast<const char*>(data), size);
  Check(stored, false);
  Check(stored, true);
  return 0;
}
