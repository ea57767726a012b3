#include "features/DecimalText.h"

namespace ravkit::features {

namespace {
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t DecimalTextToInt32(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Unsigned arithmetic wraps at 2^32, which keeps exactly the low 32 bits of the whole number.
  uint32_t magnitude = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) magnitude = magnitude * 10u + static_cast<uint32_t>(text[i] - '0');
  const uint32_t bits = negative ? 0u - magnitude : magnitude;
  return static_cast<int32_t>(bits);
}

}  // namespace ravkit::features
