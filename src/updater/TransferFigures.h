// The figures of a task row: size text ("1.23K"), speed text ("1.50KB/s") and progress value.
// Byte counts are divided by 1000 and taken to 2 decimals, halves away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ravkit::updater {

// Total size in its shortest decimal form plus "K": 5000 -> "5K", 1234 -> "1.23K".
std::string SizeText(std::int64_t totalBytes);

// Bytes since the previous reading, always with 2 decimals, plus "KB/s": 1125 -> "1.13KB/s".
std::string SpeedText(std::int64_t bytesSinceLastReading);

// received * 100 / total with the fraction cut off, kept within 0..100; none when the total
// is unknown (-1) or zero, where a percentage means nothing.
std::optional<int> ProgressValue(std::int64_t receivedBytes, std::int64_t totalBytes);

}  // namespace ravkit::updater
