// The Updater's command line, any bytes. The input is read two ways:
//  - as the wide line the system hands over (the bytes as UTF-8, or, where they are none, as
//    UTF-16 units in pairs, lone surrogates and all): split into items, their texts taken into GBK
//    and checked, which must never fail, and an accepted line holds what the check promises;
//  - as five values (program folder, address, title, file name, notes, cut at 0x00 bytes): the
//    line the update check builds from them either reads back, as the Updater reads it, with every
//    value in its place, or is not built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/IconvWide.h"
#include "common/DownloadAddress.h"
#include "common/UpdaterCall.h"
#include "common/WideUtf8.h"
#include "install/FileNameRules.h"
#include "update/UpdaterCommandLine.h"
#include "updater/CommandLineItems.h"
#include "updater/UpdaterTexts.h"

namespace {

std::wstring WideLine(std::string_view bytes) {
  if (const auto utf8 = ravkit::WideFromUtf8(bytes)) return *utf8;
  std::wstring units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ravkit;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::wstring line = WideLine(bytes);
  const updater::CommandLineItems items = updater::ReadCommandLine(line, fakes::GbkFromWide);
  for (const auto& item : items.wide) {
    if (item.size() > line.size()) __builtin_trap();  // an item never holds more than the line
  }
  if (updater::CommandLineAccepted(items)) {
    if (updater::TextItem(items, updater::kItemToken) != updater_call::kToken) __builtin_trap();
    if (!IsDownloadAddress(updater::TextItem(items, updater::kItemUrl))) __builtin_trap();
    if (!install::IsPlainFileName(updater::ProgramAfterRefusal(items))) __builtin_trap();
  } else if (!updater::TextItem(items, updater::kItemUrl).empty()) {
    __builtin_trap();  // a refused line gives no text
  }

  std::vector<std::string> values(5);
  std::size_t field = 0;
  for (const char c : bytes) {
    if (c == '\0') {
      if (++field == values.size()) break;
    } else {
      values[field] += c;
    }
  }
  const update::DownloadDetails details{values[1], values[2], values[3], values[4]};
  static const fakes::IconvConversions conversions;
  const auto built = update::BuildUpdaterCommandLine(WideLine(values[0]), details, conversions);
  if (built) {
    // What the Updater reads: the wide line, its texts taken back into GBK.
    const updater::CommandLineItems received = updater::ReadCommandLine(*built, fakes::GbkFromWide);
    std::vector<std::optional<std::string>> expected{updater_call::kToken, details.url, details.title, "运行",
                                                     "Ravkit.exe", details.fileName};
    if (!details.notes.empty()) expected.push_back(details.notes);
    if (received.gbk != expected) __builtin_trap();
  }
  return 0;
}
