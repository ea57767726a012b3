#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "updater/ReadPace.h"

namespace ravkit::updater {
namespace {

TEST(BytesToAsk, AQuarterOfTheIntervalNeverPastTheNoticeAndNeverLessThanArrived) {
  struct Case { ReadPace pace; std::int64_t ask; const char* why; };
  const Case cases[] = {
      {{0, 0, 0, 0, 1000, 327680}, 0, "nothing arrived, nothing known"},
      {{100, 0, 0, 10, 1000, 327680}, 100, "the first interval: what arrived"},
      {{100, 20480, 0, 0, 1000, 327680}, 5120, "a fresh interval: a quarter of the last one"},
      {{100, 0, 40000, 500, 1000, 327680}, 10000, "this interval's bytes so far when more than the last's"},
      {{100, 20480, 0, 900, 1000, 327680}, 2048, "100 ms left: what the line brings in them"},
      {{4000, 20480, 0, 900, 1000, 327680}, 4000, "never less than what arrived"},
      {{100, 20480, 18000, 1000, 1000, 327680}, 100, "the notice is due: what arrived alone"},
      {{100, 20480, 18000, 4000, 1000, 327680}, 100, "long past due"},
      {{100, 40'000'000, 0, 0, 1000, 327680}, 327680, "at most the buffer"},
      {{400000, 0, 0, 0, 1000, 327680}, 327680, "at most the buffer, however much arrived"},
  };
  for (const Case& c : cases) EXPECT_EQ(BytesToAsk(c.pace), c.ask) << c.why;
}

// A line that brings `piece` bytes every `everyMs`, read as the engine reads it: a read asks
// BytesToAsk and returns once that much has arrived; the first read to end an interval or more
// after the last notice sends the next one. Gives the notices' times and the bytes between them.
struct Notice { std::int64_t atMs; std::int64_t bytes; };

std::vector<Notice> ReadLine(std::int64_t piece, std::int64_t everyMs, std::int64_t forMs) {
  constexpr std::int64_t kInterval = 1000;
  std::vector<Notice> notices;
  std::int64_t now = 0, received = 0, lastNotice = 0, atNotice = 0, lastReading = 0;
  const auto arrivedBy = [&](std::int64_t t) { return (t / everyMs) * piece; };
  while (now < forMs) {
    // Waits for something to have arrived, as the engine's query does.
    while (arrivedBy(now) == received) now = (now / everyMs + 1) * everyMs;
    ReadPace pace{arrivedBy(now) - received, lastReading, received - atNotice, now - lastNotice, kInterval, 327680};
    const std::int64_t ask = BytesToAsk(pace);
    while (arrivedBy(now) - received < ask) now = (now / everyMs + 1) * everyMs;
    received += ask;
    if (now - lastNotice >= kInterval) {
      lastReading = received - atNotice;
      notices.push_back({now, lastReading});
      lastNotice = now;
      atNotice = received;
    }
  }
  return notices;
}

// On a steady line a notice comes within one piece's wait of its second, and so each speed shown
// (the bytes between two notices, per second) is the line's, give or take one piece: a read that
// waited for a quarter second's data would stretch every interval by up to a quarter and show a
// speed that much too high.
TEST(BytesToAsk, KeepsTheNoticesOnTheSecondOnASlowLine) {
  struct Line { std::int64_t piece; std::int64_t everyMs; };
  for (const Line line : {Line{2048, 100}, Line{1460, 20}, Line{512, 250}, Line{65536, 10}}) {
    const std::vector<Notice> notices = ReadLine(line.piece, line.everyMs, 30000);
    ASSERT_GE(notices.size(), 20u) << line.piece;
    const std::int64_t perSecond = line.piece * 1000 / line.everyMs;
    for (std::size_t i = 1; i < notices.size(); ++i) {
      const std::int64_t spacing = notices[i].atMs - notices[i - 1].atMs;
      EXPECT_GE(spacing, 1000) << line.piece;
      EXPECT_LE(spacing, 1000 + line.everyMs) << line.piece << " notice " << i;
      EXPECT_LE(notices[i].bytes, perSecond + line.piece) << line.piece << " notice " << i;
      EXPECT_GE(notices[i].bytes, perSecond - line.piece) << line.piece << " notice " << i;
    }
  }
}

}  // namespace
}  // namespace ravkit::updater
