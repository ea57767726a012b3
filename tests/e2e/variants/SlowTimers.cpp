// A Ravkit whose About count, lock writes and watch come at the wrong period (1300 ms, 2600 ms and
// 3000 ms instead of 1000 ms, 2000 ms and 2000 ms). The timing scenarios must fail against it: a check that a
// slow machine's stretched deadline lets such a timer pass is no check.
#include "base/TimerPeriods.h"

namespace ravkit {

extern const int32_t kAboutTickMs = 1300;
extern const int32_t kHoldingIntervalMs = 2600;
extern const int32_t kWatchIntervalMs = 3000;

}  // namespace ravkit
