/*
 * Sizes the next read from recent throughput and the time left before the next notice.
 */
#include "updater/ReadPace.h"

#include <algorithm>

namespace ravkit::updater {

std::int64_t BytesToAsk(const ReadPace& pace) {
  const std::int64_t perInterval = std::max(pace.lastReadingBytes, pace.sinceNoticeBytes);
  std::int64_t ask = perInterval / 4;
  if (pace.intervalMs > 0) {
    const std::int64_t leftMs = std::max<std::int64_t>(0, pace.intervalMs - pace.sinceNoticeMs);
    // With 400000 bytes per 1000 ms and 900 ms gone, 40000 caps the quarter's 100000.
    ask = std::min(ask, perInterval * leftMs / pace.intervalMs);
  }
  ask = std::max(ask, pace.available);
  return std::min(ask, pace.bufferBytes);
}

}  // namespace ravkit::updater
