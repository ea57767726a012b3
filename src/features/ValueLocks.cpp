/*
 * Defines the power and money locks as objects the program can change, and lists both for code
 * that handles them alike.
 */
#include "features/ValueLocks.h"

#include "base/Texts.h"

namespace ravkit::features {

//                         check box              timer             title                     prompt               initial text             offset   value
ValueLock PowerValueLock{CheckBox::Power, Timer::Power, text::kPowerDialogTitle, text::kPowerPrompt, text::kLockInitialText, "52D0", 0};
ValueLock MoneyValueLock{CheckBox::Money, Timer::Money, text::kMoneyDialogTitle, text::kMoneyPrompt, text::kLockInitialText, "24C", 0};

LockBase ValueLockBase;
// Holds pointers, so a change made through the list is a change to the named lock itself.
const std::array<ValueLock*, 2> kValueLocks{&PowerValueLock, &MoneyValueLock};

}  // namespace ravkit::features
