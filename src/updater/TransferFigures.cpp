/*
 * Turns byte counts into display text with integer arithmetic alone: size and speed both pass
 * through hundredths of a thousand bytes, and only the size then loses its trailing zeros.
 */
#include "updater/TransferFigures.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

// bytes / 1000 in hundredths, rounded to the nearest with halves away from zero.
std::int64_t Hundredths(std::int64_t bytes) {
  // Division cuts toward zero, so 5 is added to the magnitude first and negatives are mirrored:
  // -1125 gives -113.
  return bytes >= 0 ? (bytes + 5) / 10 : -((-bytes + 5) / 10);
}

std::string TwoDecimals(std::int64_t hundredths) {
  const bool negative = hundredths < 0;
  const std::int64_t magnitude = negative ? -hundredths : hundredths;
  std::string digits = std::to_string(magnitude % 100);
  // Without the pad, 1050 bytes would read 1.5 instead of 1.05.
  if (digits.size() < 2) digits.insert(0, "0");
  return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + digits;
}

}  // namespace

std::string SizeText(std::int64_t totalBytes) {
  // The point ends the stripping, so 10000 goes 10.00, 10., 10 and keeps its whole-number zero.
  std::string number = TwoDecimals(Hundredths(totalBytes));
  while (number.back() == '0') number.pop_back();
  if (number.back() == '.') number.pop_back();
  if (number == "-0") number = "0";
  return number + text::kSizeUnit;
}

std::string SpeedText(std::int64_t bytesSinceLastReading) {
  return TwoDecimals(Hundredths(bytesSinceLastReading)) + text::kSpeedUnit;
}

std::optional<int> ProgressValue(std::int64_t receivedBytes, std::int64_t totalBytes) {
  if (totalBytes <= 0 || receivedBytes < 0) return std::nullopt;
  const std::int64_t percent = receivedBytes * 100 / totalBytes;
  return static_cast<int>(percent > 100 ? 100 : percent);
}

}  // namespace ravkit::updater
