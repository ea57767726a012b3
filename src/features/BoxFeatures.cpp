/*
 * Routes each click, key press and timer tick to the patch or lock that owns the box or timer,
 * found by a linear search. A patch gets its own keep, while both locks share one base, so an
 * event on either rereads the address for both.
 */
#include "features/BoxFeatures.h"

#include "features/PatchTable.h"

namespace ravkit::features {

namespace {

const PatchToggle* PatchOf(CheckBox box) {
  for (const PatchToggle* patch : kPatchToggles)
    if (patch->checkBox == box) return patch;
  return nullptr;
}

}  // namespace

ValueLock* BoxFeatures::LockOf(CheckBox box) {
  for (ValueLock& lock : locks_)
    if (lock.checkBox == box) return &lock;
  return nullptr;
}

void BoxFeatures::OnBoxClick(CheckBox box, WindowControls& controls, NumberInput& input) {
  if (const PatchToggle* patch = PatchOf(box)) OnPatchClick(*patch, keeps_.For(*patch), controls, game_);
  if (ValueLock* lock = LockOf(box)) OnLockClick(*lock, base_, controls, game_, input);
}

bool BoxFeatures::OnBoxKey(CheckBox box, WindowControls& controls) {
  if (const PatchToggle* patch = PatchOf(box)) return OnPatchHotkey(*patch, keeps_.For(*patch), controls, game_);
  if (ValueLock* lock = LockOf(box)) return OnLockHotkey(*lock, base_, controls, game_);
  // Also the answer for a box in neither table, where nothing was turned over.
  return false;
}

void BoxFeatures::OnLockTimer(Timer timer) {
  for (const ValueLock& lock : locks_)
    if (lock.timer == timer) OnLockTick(lock, base_, game_);
}

}  // namespace ravkit::features
