// The program's two value locks and their shared base.
#pragma once

#include <array>

#include "features/ValueLock.h"

namespace ravkit::features {

extern ValueLock PowerValueLock;
extern ValueLock MoneyValueLock;
extern LockBase ValueLockBase;
extern const std::array<ValueLock*, 2> kValueLocks;

}  // namespace ravkit::features
