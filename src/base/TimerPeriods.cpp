/*
 * Defines the timer periods, in milliseconds, as constants with external linkage.
 */
#include "base/TimerPeriods.h"

namespace ravkit {

extern const int32_t kAboutTickMs = 1000;
extern const int32_t kHoldingIntervalMs = 2000;
extern const int32_t kWatchIntervalMs = 2000;

}  // namespace ravkit
