#include "app/Operations.h"

// Replaced by the patch toggles and value locks.
namespace ravkit::features {
void OnPowerLoadZeroClick() {}
void OnFastBuildClick() {}
void OnMoneyLockClick() {}
void OnPowerLockClick() {}
void OnMoneyLockTick() {}
void OnPowerLockTick() {}
}  // namespace ravkit::features
