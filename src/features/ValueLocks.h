// The program's two value locks and their shared base.
#pragma once

#include "features/ValueLock.h"

namespace ravkit::features {

extern ValueLock PowerValueLock;
extern ValueLock MoneyValueLock;
extern LockBase ValueLockBase;

}  // namespace ravkit::features
