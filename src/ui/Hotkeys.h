// The global keys of the four check boxes, in the order of the window. Portable.
//
// Ctrl+Shift with F1..F4: the game's own keys are letters, digits and single modifiers (Ctrl,
// Shift or Alt alone with a digit or a click), never Ctrl and Shift together on an F key; Ctrl+Alt
// is AltGr on many keyboard layouts and switches consoles on Linux desktops running Wine; and other
// programs rarely take Ctrl+Shift+F keys system-wide.
#pragma once

#include <array>
#include <cstdint>

#include "common/Texts.h"
#include "ui/Controls.h"

namespace ravkit::ui {

// RegisterHotKey's modifier flags and virtual-key codes, as the system defines them.
inline constexpr uint32_t kModControl = 0x0002;
inline constexpr uint32_t kModShift = 0x0004;
inline constexpr uint32_t kModNoRepeat = 0x4000;  // a held key toggles once
inline constexpr uint32_t kKeyF1 = 0x70;

struct HotkeySpec {
  int id;  // the hotkey's id in the program, 1..4
  CheckBox box;
  uint32_t modifiers;
  uint32_t virtualKey;
  const char* tooltip;
};

inline constexpr std::array<HotkeySpec, 4> kHotkeys{{
    {1, CheckBox::PowerLoad, kModControl | kModShift, kKeyF1 + 0, text::kHotkeyPowerLoad},
    {2, CheckBox::FastBuild, kModControl | kModShift, kKeyF1 + 1, text::kHotkeyFastBuild},
    {3, CheckBox::Money, kModControl | kModShift, kKeyF1 + 2, text::kHotkeyMoney},
    {4, CheckBox::Power, kModControl | kModShift, kKeyF1 + 3, text::kHotkeyPower},
}};

}  // namespace ravkit::ui
