// The modal input dialog for whole numbers used by the value locks: prompt in a sunken frame, one
// edit field preset with the initial text (all selected), "确认输入(&O)" and "取消(&C)". Typed
// characters other than "-" and digits are refused; pasted text is not filtered. Owned by the main
// window; the thread's message loop (and so every timer) runs on while it is open.
#pragma once

#include <windows.h>

#include <cstdint>

#include "features/ValueLock.h"

namespace ravkit::ui {

// Confirm: the text converted as a decimal integer goes to `value`, true. Cancel or close: `value`
// untouched, false. `owner` is the main window.
bool AskWholeNumber(HWND owner, const char* prompt, const char* title, const char* initialText, int32_t& value);

// The dialog as the value locks ask for their number, and whether it is open (the keys wait
// meanwhile).
class DialogNumberInput final : public features::NumberInput {
 public:
  explicit DialogNumberInput(const HWND& owner) : owner_(owner) {}
  bool Ask(const char* prompt, const char* title, const char* initialText, int32_t& value) override {
    open_ = true;
    const bool confirmed = AskWholeNumber(owner_, prompt, title, initialText, value);
    open_ = false;
    return confirmed;
  }
  bool Open() const { return open_; }

 private:
  const HWND& owner_;  // the main window's handle, once it is made
  bool open_ = false;
};

}  // namespace ravkit::ui
