// Applying a code patch: every site in list order, on or off values, each write's result ignored.
#pragma once

#include "features/GameAccess.h"
#include "features/PatchTable.h"
#include "ui/Controls.h"

namespace ravkit::features {

void ApplyPatch(const PatchToggle& toggle, bool on, GameAccess& game);

// The click handler: checked state 1 selects the on values, anything else the off values.
void OnPatchClick(const PatchToggle& toggle, const ui::WindowControls& controls, GameAccess& game);

// The patch's global key: turns the box over and does what a click does. Returns the new state.
bool OnPatchHotkey(const PatchToggle& toggle, ui::WindowControls& controls, GameAccess& game);

}  // namespace ravkit::features
