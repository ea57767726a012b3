// The input dialog's number conversion, any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "features/DecimalText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ravkit::features::DecimalTextToInt32(text);
  return 0;
}
