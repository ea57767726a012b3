#include "features/BoxFeatures.h"

#include <array>

#include "features/PatchApply.h"
#include "features/PatchTable.h"
#include "features/ValueLocks.h"

namespace ravkit::features {

namespace {

constexpr std::array<const PatchToggle*, 2> kPatches{&PowerLoadZeroPatch, &FastBuildPatch};
const std::array<ValueLock*, 2> kLocks{&MoneyValueLock, &PowerValueLock};

const PatchToggle* PatchOf(CheckBox box) {
  for (const PatchToggle* patch : kPatches)
    if (patch->checkBox == box) return patch;
  return nullptr;
}

ValueLock* LockOf(CheckBox box) {
  for (ValueLock* lock : kLocks)
    if (lock->checkBox == box) return lock;
  return nullptr;
}

}  // namespace

void OnBoxClick(CheckBox box, WindowControls& controls, GameAccess& game, NumberInput& input) {
  if (const PatchToggle* patch = PatchOf(box)) OnPatchClick(*patch, controls, game);
  if (ValueLock* lock = LockOf(box)) OnLockClick(*lock, ValueLockBase, controls, game, input);
}

bool OnBoxKey(CheckBox box, WindowControls& controls, GameAccess& game) {
  if (const PatchToggle* patch = PatchOf(box)) return OnPatchHotkey(*patch, controls, game);
  if (ValueLock* lock = LockOf(box)) return OnLockHotkey(*lock, ValueLockBase, controls, game);
  return false;
}

bool OnLockTimer(Timer timer, GameAccess& game) {
  for (const ValueLock* lock : kLocks) {
    if (lock->timer != timer) continue;
    OnLockTick(*lock, ValueLockBase, game);
    return true;
  }
  return false;
}

}  // namespace ravkit::features
