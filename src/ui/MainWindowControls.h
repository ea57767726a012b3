// The main window's controls as the program's logic sees them (WindowControls.h), on the window
// made by MainWindow.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "base/WindowControls.h"
#include "base/WideText.h"
#include "ui/MainWindowLayout.h"
#include "ui/TimerRule.h"

namespace ravkit::ui {

class MainWindowControls final : public WindowControls {
 public:
  HWND window = nullptr;
  std::array<int32_t, 5> intervals{};
  std::array<COLORREF, 2> labelColors{kBlack, kBlack};

  HWND Child(int id) const { return ::GetDlgItem(window, id); }

  // The watch sets the status line on every tick, mostly to what it already shows: a caption or
  // colour that does not change is not set again, so the label is not redrawn for nothing.
  void SetLabelText(Label label, std::string_view text) override {
    HWND child = Child(IdOf(label));
    const base::WideText wide(text);
    if (CaptionIs(child, wide.str())) return;
    ::SetWindowTextW(child, wide);
  }
  void SetLabelColor(Label label, uint32_t colorRef) override {
    COLORREF& current = labelColors[static_cast<std::size_t>(label)];
    if (current == colorRef) return;
    current = colorRef;
    ::InvalidateRect(Child(IdOf(label)), nullptr, TRUE);
  }
  bool IsChecked(CheckBox box) const override {
    return ::SendMessageW(Child(IdOf(box)), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(CheckBox box, bool checked) override {
    ::SendMessageW(Child(IdOf(box)), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  void SetTimerInterval(Timer timer, int32_t milliseconds) override {
    int32_t& current = intervals[static_cast<std::size_t>(timer)];
    const auto next = NextTimerInterval(current, milliseconds);
    if (!next) return;
    current = *next;
    ::KillTimer(window, IdOf(timer));
    if (*next > 0) ::SetTimer(window, IdOf(timer), static_cast<UINT>(*next), nullptr);
  }
  void SetTitle(std::string_view title) override {
    ::SetWindowTextW(window, base::WideText(title));
  }

  // Whether the label shows exactly `text`. The buffer has room for one more character and the
  // terminating NUL, so a longer caption never reads back as `text`.
  static bool CaptionIs(HWND child, std::wstring_view text) {
    if (child == nullptr) return false;
    std::wstring shown(text.size() + 2, L'\0');
    const int length = ::GetWindowTextW(child, shown.data(), static_cast<int>(shown.size()));
    return length == static_cast<int>(text.size()) && std::wstring_view(shown.data(), text.size()) == text;
  }

  COLORREF ColorOfChild(HWND child) const {
    const int id = ::GetDlgCtrlID(child);
    if (id == IdOf(Label::Version)) return labelColors[static_cast<std::size_t>(Label::Version)];
    if (id == IdOf(Label::Status)) return labelColors[static_cast<std::size_t>(Label::Status)];
    return kBlack;
  }
};

}  // namespace ravkit::ui
