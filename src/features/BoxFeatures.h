// What each of the window's four check boxes does, found by its box: the two code patches and the
// two value locks. A click, the box's global key and a lock's timer tick all come here. Portable.
#pragma once

#include "base/WindowControls.h"
#include "features/GameAccess.h"
#include "features/PatchApply.h"
#include "features/ValueLock.h"

namespace ravkit::features {

// `keeps` holds what the patches keep of the game's own code (PatchApply.h).
// The box's click: a patch written on or off, or a lock asked for its number and started or stopped.
void OnBoxClick(CheckBox box, WindowControls& controls, GameAccess& game, PatchKeeps& keeps, NumberInput& input);

// The box's global key: turns the box over and does what a click does, without a dialog. Returns
// the box's new state.
bool OnBoxKey(CheckBox box, WindowControls& controls, GameAccess& game, PatchKeeps& keeps);

// A tick of the lock that owns `timer`; nothing when no lock does.
void OnLockTimer(Timer timer, GameAccess& game);

}  // namespace ravkit::features
