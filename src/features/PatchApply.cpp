#include "features/PatchApply.h"

namespace ravkit::features {

void ApplyPatch(const PatchToggle& toggle, bool on, GameAccess& game) {
  for (const PatchSite& site : toggle.sites) {
    const int32_t address = game.ParseHexAddress(site.addressText);
    const uint32_t value = on ? site.onValue : site.offValue;
    // Silent by design (README: Errors): the next click writes again.
    (void)game.WriteInt32(game.ProcessHandle(), address, static_cast<int32_t>(value));
  }
}

void OnPatchClick(const PatchToggle& toggle, const WindowControls& controls, GameAccess& game) {
  ApplyPatch(toggle, controls.IsChecked(toggle.checkBox), game);
}

bool OnPatchHotkey(const PatchToggle& toggle, WindowControls& controls, GameAccess& game) {
  const bool on = !controls.IsChecked(toggle.checkBox);
  controls.SetChecked(toggle.checkBox, on);
  OnPatchClick(toggle, controls, game);
  return on;
}

}  // namespace ravkit::features
