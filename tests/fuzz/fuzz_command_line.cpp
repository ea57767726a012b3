// The Updater's command line, any bytes. The input is read two ways:
//  - as a command line: split into items and checked, which must never fail;
//  - as five values (program folder, address, title, file name, notes, cut at 0x00 bytes): the
//    line the update check builds from them either reads back, after the system's conversion for
//    the new process, with every value in its place under the Updater's own rule, or is not built.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/IconvConversions.h"
#include "update/UpdaterCommandLine.h"
#include "updater/CommandLineItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto items = ravkit::updater::SplitCommandLine(line);
  for (const auto& item : items) {
    if (item.size() > size) __builtin_trap();  // an item never holds more than the line
  }
  (void)ravkit::updater::CommandLineAccepted(items);

  std::vector<std::string> values(5);
  std::size_t field = 0;
  for (const char c : line) {
    if (c == '\0') {
      if (++field == values.size()) break;
    } else {
      values[field] += c;
    }
  }
  const ravkit::update::DownloadDetails details{values[1], values[2], values[3], values[4]};
  static const ravkit::fakes::IconvConversions conversions;
  const auto built = ravkit::update::BuildUpdaterCommandLine(values[0], details, conversions);
  if (built) {
    // What the Updater reads: the line after the system's conversion for the new process.
    const auto received = conversions.ThroughUtf16(*built);
    if (!received) __builtin_trap();
    std::vector<std::string> expected{"调用凭证", details.url, details.title, "运行", "Ravkit.exe", details.fileName};
    if (!details.notes.empty()) expected.push_back(details.notes);
    if (ravkit::updater::SplitCommandLine(*received) != expected) __builtin_trap();
  }
  return 0;
}
