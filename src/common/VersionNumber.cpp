#include "common/VersionNumber.h"

#include <cstdint>

namespace ravkit::version {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ReadReleaseVersion(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto allDigits = [](std::string_view part) {
    for (const char c : part)
      if (!IsDigit(c)) return false;
    return true;
  };
  if (whole.empty() || !allDigits(whole) || (whole.size() > 1 && whole[0] == '0')) return std::nullopt;
  if (point != std::string_view::npos && (fraction.empty() || !allDigits(fraction) || fraction.back() == '0')) {
    return std::nullopt;
  }
  if (whole.size() + fraction.size() > kMaxReleaseVersionDigits) return std::nullopt;
  // At most 15 digits: the digits read as one whole number stay below 2^53, and the power of ten
  // that places the point is at most 10^15; both are exact doubles, and one division of exact
  // doubles is rounded once, correctly, so the result is the number written, as strtod reads it
  // (without the general decimal reader, which is most of the Updater's number code).
  std::uint64_t digits = 0;
  double scale = 1.0;
  for (const char c : whole) digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  for (const char c : fraction) {
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    scale *= 10.0;
  }
  return static_cast<double>(digits) / scale;
}

bool IsNewerVersion(double announced, double current) {
  const long double difference = static_cast<long double>(announced) - static_cast<long double>(current);
  return difference > static_cast<long double>(kVersionTolerance);
}

}  // namespace ravkit::version
