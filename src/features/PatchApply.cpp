#include "features/PatchApply.h"

namespace ravkit::features {

void ApplyPatch(const PatchToggle& toggle, bool on, GameAccess& game) {
  for (const PatchSite& site : toggle.sites) {
    const int32_t address = game.ParseHexAddress(site.addressText);
    const uint32_t value = on ? site.onValue : site.offValue;
    // Failures are silent by design: no game, an ended game or a refused write all go on.
    (void)game.WriteInt32(game.ProcessHandle(), address, static_cast<int32_t>(value));
  }
}

void OnPatchClick(const PatchToggle& toggle, const ui::WindowControls& controls, GameAccess& game) {
  ApplyPatch(toggle, controls.CheckedState(toggle.checkBox) == 1, game);
}

bool OnPatchHotkey(const PatchToggle& toggle, ui::WindowControls& controls, GameAccess& game) {
  const bool on = controls.CheckedState(toggle.checkBox) != 1;
  controls.SetCheckedState(toggle.checkBox, on ? 1 : 0);
  OnPatchClick(toggle, controls, game);
  return on;
}

}  // namespace ravkit::features
