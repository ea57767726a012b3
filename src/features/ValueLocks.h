// The program's two value locks as they are at start: which box and timer each has, its dialog, and
// the offset of its field in the game's record.
#pragma once

#include "base/Texts.h"
#include "features/ValueLock.h"

namespace ravkit::features {

//                                        check box         timer         title                     prompt               initial text             offset  value
inline constexpr ValueLock kPowerLockAtStart{CheckBox::Power, Timer::Power, text::kPowerDialogTitle, text::kPowerPrompt, text::kLockInitialText, "52D0", 0};
inline constexpr ValueLock kMoneyLockAtStart{CheckBox::Money, Timer::Money, text::kMoneyDialogTitle, text::kMoneyPrompt, text::kLockInitialText, "24C", 0};

}  // namespace ravkit::features
