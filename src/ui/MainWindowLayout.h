// The main window's fixed layout: its size, its timers, its children in creation order with
// everything that belongs to each, and its pop-up menu. Portable.
#pragma once

#include <array>
#include <cstdint>

#include "base/Texts.h"
#include "base/WindowControls.h"

namespace ravkit::ui {

inline constexpr int kMainWindowWidth = 402;   // outer size, frame and caption included
inline constexpr int kMainWindowHeight = 207;

struct Place { int left, top, width, height; };

// Timers are ids of the window, created stopped; they have no child window.
struct TimerRow {
  Timer timer;
  int id;
};
inline constexpr std::array<TimerRow, 5> kTimerRows{{
    {Timer::About, 11}, {Timer::Compare, 12}, {Timer::Money, 13}, {Timer::Power, 14}, {Timer::Watch, 15},
}};

// RegisterHotKey's modifier flags and virtual-key codes, as the system defines them.
inline constexpr uint32_t kModControl = 0x0002;
inline constexpr uint32_t kModShift = 0x0004;
inline constexpr uint32_t kModNoRepeat = 0x4000;  // a held key toggles once
inline constexpr uint32_t kKeyF1 = 0x70;
// Every box's key is Ctrl+Shift with an F key: the game's own keys are letters, digits and single
// modifiers (Ctrl, Shift or Alt alone with a digit or a click), never Ctrl and Shift together on an
// F key; Ctrl+Alt is AltGr on many keyboard layouts and switches consoles on Linux desktops running
// Wine; and other programs rarely take Ctrl+Shift+F keys system-wide.
inline constexpr uint32_t kBoxKeyModifiers = kModControl | kModShift;

// A child window. Child ids stay clear of IDOK (1) and IDCANCEL (2), which Enter and Esc send.
enum class ChildKind { Label, CheckBox };
struct ChildRow {
  ChildKind kind;
  int id;               // the child's id; for a check box also the id of its global key
  const char* caption;
  Place place;
  Label label;          // labels: which one
  CheckBox box;         // check boxes: which one; what a click or the key does is the box's feature
  uint32_t virtualKey;  // check boxes: the global key, Ctrl+Shift with this key
  const char* tooltip;  // check boxes: names the key
};

constexpr ChildRow LabelRow(Label label, int id, Place place) {
  return {ChildKind::Label, id, "", place, label, CheckBox::PowerLoad, 0, nullptr};
}
constexpr ChildRow BoxRow(CheckBox box, int id, const char* caption, Place place, uint32_t key, const char* tooltip) {
  return {ChildKind::CheckBox, id, caption, place, Label::Version, box, key, tooltip};
}

// One row per child, in creation order, which is also the Tab order of the check boxes and the
// order of their keys.
inline constexpr std::array<ChildRow, 6> kChildRows{{
    LabelRow(Label::Version, 101, {5, 158, 80, 16}),
    BoxRow(CheckBox::PowerLoad, 102, text::kCaptionPowerLoad, {238, 104, 96, 24}, kKeyF1 + 0, text::kHotkeyPowerLoad),
    BoxRow(CheckBox::FastBuild, 103, text::kCaptionFastBuild, {104, 104, 72, 24}, kKeyF1 + 1, text::kHotkeyFastBuild),
    BoxRow(CheckBox::Money, 104, text::kCaptionMoney, {104, 64, 56, 24}, kKeyF1 + 2, text::kHotkeyMoney),
    BoxRow(CheckBox::Power, 105, text::kCaptionPower, {238, 64, 56, 24}, kKeyF1 + 3, text::kHotkeyPower),
    LabelRow(Label::Status, 106, {64, 24, 252, 24}),
}};

constexpr int IdOf(Timer timer) {
  for (const TimerRow& row : kTimerRows)
    if (row.timer == timer) return row.id;
  return 0;
}
constexpr int IdOf(Label label) {
  for (const ChildRow& row : kChildRows)
    if (row.kind == ChildKind::Label && row.label == label) return row.id;
  return 0;
}
constexpr int IdOf(CheckBox box) {
  for (const ChildRow& row : kChildRows)
    if (row.kind == ChildKind::CheckBox && row.box == box) return row.id;
  return 0;
}
static_assert(IdOf(CheckBox::PowerLoad) && IdOf(CheckBox::FastBuild) && IdOf(CheckBox::Money) &&
                  IdOf(CheckBox::Power) && IdOf(Label::Version) && IdOf(Label::Status) &&
                  IdOf(Timer::About) && IdOf(Timer::Compare) && IdOf(Timer::Money) && IdOf(Timer::Power) &&
                  IdOf(Timer::Watch),
              "every timer, label and box has a row");

// Pop-up menu command ids.
inline constexpr int kCommandCheckUpdate = 201;
inline constexpr int kCommandAbout = 202;

// The pop-up opens this far right of and below the pointer.
inline constexpr int kPopupOffset = 3;

// Centred on the whole primary display, integer division.
constexpr int CentredOrigin(int screenExtent, int windowExtent) { return (screenExtent - windowExtent) / 2; }

}  // namespace ravkit::ui
