// The main window's fixed layout: attributes, controls in creation order, pop-up menu. Portable.
#pragma once

#include <array>
#include <cstdint>

#include "common/Texts.h"
#include "ui/Controls.h"

namespace ravkit::ui {

inline constexpr int kMainWindowWidth = 402;   // outer size, frame and caption included
inline constexpr int kMainWindowHeight = 207;

enum class ControlKind { Timer, Label, CheckBox };

struct ControlSpec {
  const char* name;
  ControlKind kind;
  const char* caption;
  int left, top, width, height;
  int id;  // timer id or child window id
};

// Child ids stay clear of IDOK (1) and IDCANCEL (2), which Enter and Esc send.
inline constexpr std::array<ControlSpec, 11> kMainWindowControls{{
    {"时钟1关于",       ControlKind::Timer,    nullptr,                      0,   0,   0,   0,  11},
    {"版本号标签",      ControlKind::Label,    "",                           5,   158, 80,  16, 101},
    {"时钟1对比",       ControlKind::Timer,    nullptr,                      0,   0,   0,   0,  12},
    {"选择框1电力负载", ControlKind::CheckBox, text::kCaptionPowerLoad,      238, 104, 96,  24, 102},
    {"选择框1快速建造", ControlKind::CheckBox, text::kCaptionFastBuild,      104, 104, 72,  24, 103},
    {"时钟1金钱",       ControlKind::Timer,    nullptr,                      0,   0,   0,   0,  13},
    {"时钟1电力",       ControlKind::Timer,    nullptr,                      0,   0,   0,   0,  14},
    {"时钟1监视",       ControlKind::Timer,    nullptr,                      0,   0,   0,   0,  15},
    {"选择框2金钱",     ControlKind::CheckBox, text::kCaptionMoney,          104, 64,  56,  24, 104},
    {"选择框1电力",     ControlKind::CheckBox, text::kCaptionPower,          238, 64,  56,  24, 105},
    {"标签1",           ControlKind::Label,    "",                           64,  24,  252, 24, 106},
}};

constexpr int IdOf(Timer t) {
  switch (t) {
    case Timer::About: return 11;
    case Timer::Compare: return 12;
    case Timer::Money: return 13;
    case Timer::Power: return 14;
    case Timer::Watch: return 15;
  }
  return 0;
}
constexpr int IdOf(Label l) { return l == Label::Version ? 101 : 106; }
constexpr int IdOf(CheckBox c) {
  switch (c) {
    case CheckBox::PowerLoad: return 102;
    case CheckBox::FastBuild: return 103;
    case CheckBox::Money: return 104;
    case CheckBox::Power: return 105;
  }
  return 0;
}

// Pop-up menu command ids.
inline constexpr int kCommandCheckUpdate = 201;
inline constexpr int kCommandAbout = 202;

// The pop-up opens this far right of and below the pointer.
inline constexpr int kPopupOffset = 3;

// Centred on the whole primary display, integer division.
constexpr int CentredOrigin(int screenExtent, int windowExtent) { return (screenExtent - windowExtent) / 2; }

}  // namespace ravkit::ui
