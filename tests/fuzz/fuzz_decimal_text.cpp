// The input dialog's number conversion, any bytes, held to its rule said simply here: white space
// (space, \t, \n, \v, \f, \r) skipped, one optional sign, then the decimal digits up to the first
// other character, as a whole number taken modulo 2^32 (the low 32 bits, two's complement); no
// digits give 0. Where the number fits in 64 bits the C library's own reading (strtoll) must agree.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "features/DecimalText.h"

namespace {

constexpr std::uint64_t kTwoTo32 = std::uint64_t{1} << 32;

std::int32_t Rule(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t low = 0;  // the number so far, modulo 2^32
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    low = (low * 10 + static_cast<std::uint64_t>(c - '0')) % kTwoTo32;
  }
  if (negative) low = (kTwoTo32 - low) % kTwoTo32;
  return low < kTwoTo32 / 2 ? static_cast<std::int32_t>(low) : static_cast<std::int32_t>(static_cast<std::int64_t>(low) - static_cast<std::int64_t>(kTwoTo32));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::int32_t value = ravkit::features::DecimalTextToInt32(text);
  if (value != Rule(text)) __builtin_trap();
  // strtoll reads the same white space, sign and digits (it stops at a zero byte, as the rule stops
  // at any byte that is no digit); compared when it read a number that fits.
  const std::string terminated(text);
  char* end = nullptr;
  errno = 0;
  const long long read = std::strtoll(terminated.c_str(), &end, 10);
  if (errno == 0 && end != terminated.c_str() &&
      value != static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(read)))) {
    __builtin_trap();
  }
  return 0;
}
