// A Ravkit whose About count, lock writes and watch come too soon (700 ms, 1400 ms and 1400 ms
// instead of 1000 ms, 2000 ms and 2000 ms). The timing scenarios must fail against it as they fail
// against the slow one: a check that only a late timer fails is half a check.
#include "base/TimerPeriods.h"

namespace ravkit {

extern const int32_t kAboutTickMs = 700;
extern const int32_t kHoldingIntervalMs = 1400;
extern const int32_t kWatchIntervalMs = 1400;

}  // namespace ravkit
