// Version texts, any bytes: read as a number and compared.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/VersionNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double v = ravkit::update::ParseVersionNumber(text);
  (void)ravkit::update::IsNewerVersion(v, 3.2);
  const auto folded = ravkit::update::FoldFullWidth(text);
  if (folded.size() > text.size()) __builtin_trap();  // folding never lengthens the text
  return 0;
}
