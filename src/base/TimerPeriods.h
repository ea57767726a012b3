// The periods of the three timers a player can tell by watching: the About box's count, the locks'
// writes and the watch of the game (the status line). They live in an object of their own
// (TimerPeriods.cpp, its own library), so that a test build can link other values and show that the
// timing checks fail a wrong period.
#pragma once

#include <cstdint>

namespace ravkit {

extern const int32_t kAboutTickMs;        // one count of the About box: 1000
extern const int32_t kHoldingIntervalMs;  // one write of a running money or power lock: 2000
extern const int32_t kWatchIntervalMs;    // one look for the game by the watch: 2000

}  // namespace ravkit
