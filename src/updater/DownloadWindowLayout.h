// The download window's controls: parent, kind, position (left, top, width, height in the
// parent's client area), caption and whether it starts visible.
#pragma once

namespace ravkit::updater {

enum class ControlKind { Frame, HeaderLabel, Label, Progress, Line, Log };

enum ControlId : int {
  图片框1 = 101,
  图片框2,
  标签1任务名称,
  标签2任务大小,
  标签3下载进度,
  标签4下载速度,
  标签5相关操作,
  标签6名称,
  标签7大小,
  进度条1,
  标签8速度,
  标签9操作,
  外形框1,
  标签10反馈事件,
  编辑框1交互信息,
  kWindowItself = 0,
};

struct ControlRow {
  ControlId id;
  ControlId parent;
  ControlKind kind;
  int left, top, width, height;
  const char* caption;
  bool visible;
};

inline constexpr int kWindowWidth = 538;
inline constexpr int kWindowHeight = 222;
inline constexpr unsigned long kBackground = 0x00ECECEC;  // red, green and blue 236

// Parents come before their children.
inline constexpr ControlRow kControls[] = {
    {图片框1,         kWindowItself, ControlKind::Frame,       6,   6,  520, 160, "",         true},
    {图片框2,         图片框1,       ControlKind::Frame,       1,   1,  520, 48,  "",         true},
    {标签1任务名称,   图片框2,       ControlKind::HeaderLabel, 1,   -1, 189, 19,  "任务名称", true},
    {标签2任务大小,   图片框2,       ControlKind::HeaderLabel, 191, -1, 78,  19,  "任务大小", true},
    {标签3下载进度,   图片框2,       ControlKind::HeaderLabel, 270, -1, 124, 19,  "下载进度", true},
    {标签4下载速度,   图片框2,       ControlKind::HeaderLabel, 395, -1, 65,  19,  "下载速度", true},
    {标签5相关操作,   图片框2,       ControlKind::HeaderLabel, 461, -1, 53,  19,  "相关操作", true},
    {标签6名称,       图片框2,       ControlKind::Label,       2,   21, 188, 16,  "",         false},
    {标签7大小,       图片框2,       ControlKind::Label,       191, 21, 78,  16,  "",         false},
    {进度条1,         图片框2,       ControlKind::Progress,    270, 21, 124, 16,  "",         false},
    {标签8速度,       图片框2,       ControlKind::Label,       399, 21, 61,  16,  "",         false},
    {标签9操作,       图片框2,       ControlKind::Label,       461, 21, 53,  16,  "",         false},
    {外形框1,         图片框2,       ControlKind::Line,        1,   40, 513, 1,   "",         false},
    {标签10反馈事件,  图片框1,       ControlKind::Label,       415, 45, 32,  16,  "反馈",     false},
    {编辑框1交互信息, kWindowItself, ControlKind::Log,         6,   62, 520, 126, "",         true},
};

// The six templates a task row is copied from, in row order.
inline constexpr ControlId kRowTemplates[] = {标签6名称, 标签7大小, 进度条1, 标签8速度, 标签9操作, 外形框1};

}  // namespace ravkit::updater
