// The modal input dialog for whole numbers used by the value locks: prompt in a sunken frame, one
// edit field preset with the initial text (all selected), "确认输入(&O)" and "取消(&C)". Typed
// characters other than "-" and digits are refused; pasted text is not filtered. Owned by the main
// window; the thread's message loop (and so every timer) runs on while it is open.
#pragma once

#include <cstdint>

#include "features/ValueLock.h"

namespace ravkit::ui {

// Confirm: the text converted as a decimal integer goes to `value`, true. Cancel or close: `value`
// untouched, false.
bool AskWholeNumber(const char* prompt, const char* title, const char* initialText, int32_t& value);

// True while the dialog is open.
bool InputDialogOpen();

// The dialog as the value locks ask for their number.
class DialogNumberInput final : public features::NumberInput {
 public:
  bool Ask(const char* prompt, const char* title, const char* initialText, int32_t& value) override {
    return AskWholeNumber(prompt, title, initialText, value);
  }
};

}  // namespace ravkit::ui
