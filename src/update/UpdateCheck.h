// The update check behind the menu item "检测升级": the manifest fetched on a thread of its own,
// the window's title telling how it goes, the prompt, and the Updater's start.
#pragma once

#include "base/WindowControls.h"

namespace ravkit::update {

// Starts a check, unless one runs. The controls are the window's, whose title the check sets; they
// outlive every check.
void CheckForUpdate(WindowControls& controls);

// Stops looking for the running check's result: nothing of the check shows any more.
void StopCheck();

}  // namespace ravkit::update
