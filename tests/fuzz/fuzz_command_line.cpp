// The Updater's command line, any bytes: split into items and checked.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/CommandLineItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const auto items = ravkit::updater::SplitCommandLine(line);
  for (const auto& item : items) {
    if (item.size() > size) __builtin_trap();  // an item never holds more than the line
  }
  (void)ravkit::updater::CommandLineAccepted(items);
  return 0;
}
