// How much the download asks of one read. A read returns once it has what it asked for (or the
// body ended), so the size decides how long a read may wait on a slow line, and with it when the
// next data notice goes out. Portable.
#pragma once

#include <cstdint>

namespace ravkit::updater {

struct ReadPace {
  std::int64_t available = 0;         // bytes that have arrived and wait to be read
  std::int64_t lastReadingBytes = 0;  // what the notice interval before this one brought
  std::int64_t sinceNoticeBytes = 0;  // what this interval has brought so far
  std::int64_t sinceNoticeMs = 0;     // time since the last notice
  std::int64_t intervalMs = 1000;     // the notices' interval
  std::int64_t bufferBytes = 0;       // the most one read takes
};

// What arrived, or more: a quarter of what the last interval (or this one so far) brought, which
// keeps the reads large on a fast line and returns within about a quarter of the interval on a
// steady one, however slow; but never more than the line brings until the next notice is due, so
// that a read does not carry the notice past its time (a speed shown is the bytes between two
// notices: an interval stretched by a quarter would show a speed a quarter too high). Once the
// notice is due, only what has arrived. At most the buffer.
std::int64_t BytesToAsk(const ReadPace& pace);

}  // namespace ravkit::updater
