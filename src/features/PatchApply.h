// Applying a code patch: every site in list order, on or off values, each write's result ignored.
#pragma once

#include "features/GameAccess.h"
#include "features/PatchTable.h"
#include "common/WindowControls.h"

namespace ravkit::features {

void ApplyPatch(const PatchToggle& toggle, bool on, GameAccess& game);

// The click handler: a checked box selects the on values, an unchecked one the off values.
void OnPatchClick(const PatchToggle& toggle, const WindowControls& controls, GameAccess& game);

// The patch's global key: turns the box over and does what a click does. Returns the new state.
bool OnPatchHotkey(const PatchToggle& toggle, WindowControls& controls, GameAccess& game);

}  // namespace ravkit::features
