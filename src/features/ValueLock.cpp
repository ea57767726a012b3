#include "features/ValueLock.h"

namespace ravkit::features {

namespace {

void RereadBase(LockBase& base, GameAccess& game, uint32_t handle) {
  base.address = game.ReadInt32(handle, game.ParseHexAddress(kBasePointerText));
}

// A record to write through: the read worked and the game has one (0 in its menu).
bool HasRecord(const LockBase& base) { return base.address != -1 && base.address != 0; }

void HoldOrStop(const ValueLock& lock, WindowControls& controls, bool on) {
  controls.SetTimerInterval(lock.timer, on && lock.value > 0 ? kHoldingIntervalMs : 0);
}

}  // namespace

void OnLockClick(ValueLock& lock, LockBase& base, WindowControls& controls, GameAccess& game,
                 NumberInput& input) {
  // Every click re-reads the base for both locks, also a click that unchecks.
  RereadBase(base, game, game.ProcessHandle());
  if (!controls.IsChecked(lock.checkBox)) {
    HoldOrStop(lock, controls, false);
    return;
  }
  // A cancel keeps the previous number.
  if (input.Ask(lock.prompt, lock.dialogTitle, lock.initialText, lock.value)) lock.entered = true;
  HoldOrStop(lock, controls, true);
}

bool OnLockHotkey(ValueLock& lock, LockBase& base, WindowControls& controls, GameAccess& game) {
  const bool on = !controls.IsChecked(lock.checkBox);
  controls.SetChecked(lock.checkBox, on);
  RereadBase(base, game, game.ProcessHandle());
  if (on && !lock.entered) lock.value = kHotkeyFirstValue;
  HoldOrStop(lock, controls, on);
  return on;
}

void OnLockTick(const ValueLock& lock, LockBase& base, GameAccess& game) {
  // One handle for the read and the write: both go to the same process.
  const uint32_t handle = game.ProcessHandle();
  RereadBase(base, game, handle);
  if (!HasRecord(base)) return;  // in the menu, or no game: nothing to hold yet
  const uint32_t offset = static_cast<uint32_t>(game.ParseHexAddress(lock.offsetText));
  const auto target = static_cast<int32_t>(static_cast<uint32_t>(base.address) + offset);  // wraps at 2^32
  // Silent by design (docs/behaviour.md: errors): the next tick simply tries again.
  (void)game.WriteInt32(handle, target, lock.value);
}

}  // namespace ravkit::features
