#include "features/BoxFeatures.h"

#include "features/PatchApply.h"
#include "features/PatchTable.h"
#include "features/ValueLocks.h"

namespace ravkit::features {

namespace {

const PatchToggle* PatchOf(CheckBox box) {
  for (const PatchToggle* patch : kPatchToggles)
    if (patch->checkBox == box) return patch;
  return nullptr;
}

ValueLock* LockOf(CheckBox box) {
  for (ValueLock* lock : kValueLocks)
    if (lock->checkBox == box) return lock;
  return nullptr;
}

}  // namespace

void OnBoxClick(CheckBox box, WindowControls& controls, GameAccess& game, PatchKeeps& keeps, NumberInput& input) {
  if (const PatchToggle* patch = PatchOf(box)) OnPatchClick(*patch, keeps.For(*patch), controls, game);
  if (ValueLock* lock = LockOf(box)) OnLockClick(*lock, ValueLockBase, controls, game, input);
}

bool OnBoxKey(CheckBox box, WindowControls& controls, GameAccess& game, PatchKeeps& keeps) {
  if (const PatchToggle* patch = PatchOf(box)) return OnPatchHotkey(*patch, keeps.For(*patch), controls, game);
  if (ValueLock* lock = LockOf(box)) return OnLockHotkey(*lock, ValueLockBase, controls, game);
  return false;
}

void OnLockTimer(Timer timer, GameAccess& game) {
  for (const ValueLock* lock : kValueLocks)
    if (lock->timer == timer) OnLockTick(*lock, ValueLockBase, game);
}

}  // namespace ravkit::features
