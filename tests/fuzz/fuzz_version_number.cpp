// Version texts, any bytes: read as a number and compared.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/VersionNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double v = ravkit::version::ParseVersionNumber(text);
  (void)ravkit::version::IsNewerVersion(v, 3.2);
  const auto folded = ravkit::version::FoldFullWidth(text);
  if (folded.size() > text.size()) __builtin_trap();  // folding never lengthens the text
  // A release version is finite, and its 15 significant digits give the same number back.
  if (const auto release = ravkit::version::ReadReleaseVersion(text)) {
    if (!std::isfinite(*release)) __builtin_trap();
    char back[64];
    std::snprintf(back, sizeof back, "%.15g", *release);
    if (std::strtod(back, nullptr) != *release) __builtin_trap();
  }
  return 0;
}
