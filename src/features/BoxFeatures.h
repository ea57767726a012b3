// What each of the window's four check boxes does, found by its box: the two code patches and the
// two value locks. A click, the box's global key and a lock's timer tick all come here. Portable.
#pragma once

#include <array>

#include "base/WindowControls.h"
#include "features/GameAccess.h"
#include "features/PatchApply.h"
#include "features/ValueLock.h"
#include "features/ValueLocks.h"

namespace ravkit::features {

// The four features of one run of the program, over the game it reaches through `game`: what the
// patches keep of the game's own code (PatchApply.h), the two locks and their shared base. Made
// once at start and kept until the program ends.
class BoxFeatures {
 public:
  explicit BoxFeatures(GameAccess& game) : game_(game) {}
  BoxFeatures(const BoxFeatures&) = delete;
  BoxFeatures& operator=(const BoxFeatures&) = delete;

  // The box's click: a patch written on or off, or a lock asked for its number and started or
  // stopped.
  void OnBoxClick(CheckBox box, WindowControls& controls, NumberInput& input);

  // The box's global key: turns the box over and does what a click does, without a dialog. Returns
  // the box's new state.
  bool OnBoxKey(CheckBox box, WindowControls& controls);

  // A tick of the lock that owns `timer`; nothing when no lock does.
  void OnLockTimer(Timer timer);

 private:
  ValueLock* LockOf(CheckBox box);

  GameAccess& game_;
  PatchKeeps keeps_;
  std::array<ValueLock, 2> locks_{kPowerLockAtStart, kMoneyLockAtStart};
  LockBase base_;
};

}  // namespace ravkit::features
