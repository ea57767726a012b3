#include "features/ValueLock.h"

namespace ravkit::features {

namespace {

int32_t ReadBase(GameAccess& game, uint32_t handle) {
  return game.ReadInt32(handle, game.ParseHexAddress(kBasePointerText));
}

void RereadBase(LockBase& base, GameAccess& game) {
  const uint32_t handle = game.ProcessHandle();
  base.address = ReadBase(game, handle);
  base.readThrough = handle;
  base.followsGame = base.address != -1;
}

void HoldOrStop(const ValueLock& lock, ui::WindowControls& controls, bool on) {
  controls.SetTimerInterval(lock.timer, on && lock.value > 0 ? kHoldingIntervalMs : 0);
}

}  // namespace

void OnLockClick(ValueLock& lock, LockBase& base, ui::WindowControls& controls, GameAccess& game,
                 NumberInput& input) {
  // Every click re-reads the base for both locks, also a click that unchecks.
  RereadBase(base, game);
  if (controls.CheckedState(lock.checkBox) != 1) {
    HoldOrStop(lock, controls, false);
    return;
  }
  // A cancel keeps the previous number.
  if (input.Ask(lock.prompt, lock.dialogTitle, lock.initialText, lock.value)) lock.entered = true;
  HoldOrStop(lock, controls, true);
}

bool OnLockHotkey(ValueLock& lock, LockBase& base, ui::WindowControls& controls, GameAccess& game) {
  const bool on = controls.CheckedState(lock.checkBox) != 1;
  controls.SetCheckedState(lock.checkBox, on ? 1 : 0);
  RereadBase(base, game);
  if (on && !lock.entered) lock.value = kHotkeyFirstValue;
  HoldOrStop(lock, controls, on);
  return on;
}

void OnLockTick(const ValueLock& lock, LockBase& base, GameAccess& game) {
  const uint32_t handle = game.ProcessHandle();
  if (base.followsGame && handle != base.readThrough) {
    // The game was attached anew: its values lie elsewhere. Until it has a record, write nothing.
    const int32_t fresh = ReadBase(game, handle);
    if (fresh == -1 || fresh == 0) return;
    base.address = fresh;
    base.readThrough = handle;
  }
  const uint32_t offset = static_cast<uint32_t>(game.ParseHexAddress(lock.offsetText));
  const auto target = static_cast<int32_t>(static_cast<uint32_t>(base.address) + offset);  // wraps at 2^32
  // Failures are silent by design; the next tick simply tries again.
  (void)game.WriteInt32(game.ProcessHandle(), target, lock.value);
}

}  // namespace ravkit::features
