// The properties of the main window that the rest of the program reads and writes.
// Portable: the logic is written against this interface and tested with a fake.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravkit {

enum class Timer { About, Compare, Money, Power, Watch };
enum class CheckBox { PowerLoad, FastBuild, Money, Power };
enum class Label { Version, Status };

inline constexpr uint32_t kBlue = 0xFF0000;  // COLORREF 0x00BBGGRR
inline constexpr uint32_t kRed = 0x0000FF;
inline constexpr uint32_t kBlack = 0x000000;

class WindowControls {
 public:
  virtual ~WindowControls() = default;
  virtual void SetLabelText(Label label, std::string_view text) = 0;
  virtual void SetLabelColor(Label label, uint32_t colorRef) = 0;
  // Whether the box shows its check mark (the control's checked state 1).
  virtual bool IsChecked(CheckBox box) const = 0;
  // Checks or clears the box as a click would show it, without running its click handler.
  virtual void SetChecked(CheckBox box, bool checked) = 0;
  // Milliseconds; 0 stops. Writing the interval a timer already has changes nothing.
  virtual void SetTimerInterval(Timer timer, int32_t milliseconds) = 0;
  virtual void SetTitle(std::string_view title) = 0;
};

}  // namespace ravkit
