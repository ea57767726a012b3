#include "common/VersionNumber.h"

#include <cstdlib>

#include "common/Gbk.h"

namespace ravkit::version {

namespace {

constexpr unsigned char kFullWidthRow = 0xA3;      // GBK row of the full-width ASCII forms
constexpr unsigned char kFullWidthYen = 0xA4;      // 0xA3A4 is the yen sign, not a dollar sign
constexpr unsigned char kSymbolRow = 0xA1;
constexpr unsigned char kIdeographicSpace = 0xA1;  // 0xA1A1

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the decimal number at the start of `s`, 0 when there is none.
std::size_t DecimalPrefixLength(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only with at least one digit.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const std::size_t expStart = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > expStart) i = j;
  }
  return i;
}

}  // namespace

std::string FoldFullWidth(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size(); ++i) {
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (::ravkit::gbk::CharLength(gbk, i) == 1) {
      out.push_back(gbk[i]);
      continue;
    }
    const auto trail = static_cast<unsigned char>(gbk[i + 1]);
    if (lead == kFullWidthRow && trail >= 0xA1 && trail <= 0xFE && trail != kFullWidthYen) {
      out.push_back(static_cast<char>(trail - 0xA1 + 0x21));
    } else if (lead == kSymbolRow && trail == kIdeographicSpace) {
      out.push_back(' ');
    } else {
      out.push_back(gbk[i]);
      out.push_back(gbk[i + 1]);
    }
    ++i;
  }
  return out;
}

double ParseVersionNumber(std::string_view gbk) {
  const std::string folded = FoldFullWidth(gbk);
  std::string_view s = folded;
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  const std::size_t length = DecimalPrefixLength(s);
  if (length == 0) return 0.0;
  // Only the checked prefix reaches strtod, so it never reads hexadecimal, "inf" or "nan".
  // The program never changes the C locale, so the decimal point is '.'.
  const std::string number(s.substr(0, length));
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace ravkit::version
