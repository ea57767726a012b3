// The rule for changing a timer's interval. Portable.
#pragma once

#include <cstdint>
#include <optional>

namespace ravkit::ui {

// The interval to switch to, or nothing when the timer must be left alone: a negative request
// means 0 (stopped), and asking for the interval the timer already has keeps its running period.
inline std::optional<int32_t> NextTimerInterval(int32_t current, int32_t requested) {
  const int32_t next = requested < 0 ? 0 : requested;
  if (next == current) return std::nullopt;
  return next;
}

}  // namespace ravkit::ui
