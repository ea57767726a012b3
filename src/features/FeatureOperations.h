// The four boxes' features bound to the attached game (the session's process); what the window's
// clicks, keys and lock timers run.
#pragma once

#include "base/WindowControls.h"
#include "features/ValueLock.h"

namespace ravkit::features {

void OnBoxClick(CheckBox box, WindowControls& controls, NumberInput& input);
bool OnBoxKey(CheckBox box, WindowControls& controls);
void OnLockTimer(Timer timer);

}  // namespace ravkit::features
