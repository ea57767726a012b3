// The two fakes the unit tests drive Ravkit's logic with: the main window (check boxes, labels,
// timers, title) and the game (the memory of each process, by handle), both behind the same
// interfaces the Win32 side implements.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/GameAccess.h"
#include "game/HexAddressText.h"
#include "base/WindowControls.h"
#include "ui/TimerRule.h"

namespace ravkit::fakes {

// The window's state as the real one keeps it; a timer takes a new interval by the real rule. The
// order walks keep a clock (`now`, in ms): a timer that gets a fresh period is next due one interval
// later, and a change of the status line is noted with its time.
class FakeWindow final : public WindowControls {
 public:
  std::map<CheckBox, int> checked;
  std::map<Timer, int32_t> intervals;
  std::map<Timer, int> restarts;  // times each timer got a fresh period
  std::string version;
  std::string status;
  uint32_t statusColor = kBlack;
  std::string title;
  int64_t now = 0;
  std::map<Timer, int64_t> due;          // running timers: when each ticks next
  std::vector<int64_t> statusChangedAt;  // when the status line's text or colour changed

  void SetLabelText(Label label, std::string_view text) override {
    std::string& shown = label == Label::Status ? status : version;
    if (label == Label::Status && shown != text) statusChangedAt.push_back(now);
    shown = std::string(text);
  }
  void SetLabelColor(Label label, uint32_t color) override {
    if (label != Label::Status) return;
    if (statusColor != color) statusChangedAt.push_back(now);
    statusColor = color;
  }
  bool IsChecked(CheckBox box) const override { return StateOf(box) == 1; }
  void SetChecked(CheckBox box, bool on) override { checked[box] = on ? 1 : 0; }
  // The control's checked state as the tests set it (1 checked; anything else reads unchecked).
  int StateOf(CheckBox box) const {
    const auto it = checked.find(box);
    return it == checked.end() ? 0 : it->second;
  }
  void SetTimerInterval(Timer timer, int32_t ms) override {
    const auto next = ui::NextTimerInterval(intervals[timer], ms);
    if (!next) return;
    intervals[timer] = *next;
    if (*next > 0) {
      ++restarts[timer];
      due[timer] = now + *next;
    } else {
      due.erase(timer);
    }
  }
  // The interval the timer runs at now (0: stopped), as the window would have it.
  int32_t TimerInterval(Timer timer) const {
    const auto it = intervals.find(timer);
    return it == intervals.end() ? 0 : it->second;
  }
  void SetTitle(std::string_view text) override { title = std::string(text); }
};

struct Write {
  uint32_t handle;
  int32_t address;
  int32_t value;
};

// One write into the game's code: where, its bytes, and whether it landed.
struct CodeWrite {
  uint32_t handle;
  int32_t address;
  std::vector<uint8_t> bytes;
  bool landed;
};

// The game's processes, one memory each under the handle the session holds for it. Only mapped
// bytes can be read or written: a read elsewhere gives -1 and a write fails, as through a handle
// of no process or at an address the game does not have.
class FakeGame final : public features::GameAccess {
 public:
  static constexpr int32_t kPointer = 0xA1E0C4;  // the game's pointer to its match record
  static constexpr int32_t kMoney = 0x24C;       // the record's money and power fields
  static constexpr int32_t kPower = 0x52D0;

  uint32_t handle = 0;                                      // the session's handle of the moment
  std::map<uint32_t, std::map<uint32_t, uint8_t>> memory;  // handle -> its mapped bytes
  std::vector<Write> tried;                                 // every write, in order
  std::vector<Write> writes;                                // the writes that landed
  std::vector<CodeWrite> codeWrites;                        // every code write, in order
  int reads = 0;

  // The program's own text step in front of a portable conversion of the digits.
  int32_t ParseHexAddress(std::string_view text) override {
    return static_cast<int32_t>(std::strtoul(game::HexAddressText(text).c_str(), nullptr, 16));
  }
  uint32_t ProcessHandle() override { return handle; }
  bool WriteInt32(uint32_t h, int32_t address, int32_t value) override {
    tried.push_back({h, address, value});
    if (!Mapped(h, address)) return false;
    for (uint32_t i = 0; i < 4; ++i) {
      memory[h][static_cast<uint32_t>(address) + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    writes.push_back({h, address, value});
    return true;
  }
  int32_t ReadInt32(uint32_t h, int32_t address) override {
    ++reads;
    return Word(h, address);
  }
  bool ReadBytes(uint32_t h, int32_t address, std::span<uint8_t> out) override {
    ++reads;
    if (!Mapped(h, address, out.size())) return false;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = memory.at(h).at(static_cast<uint32_t>(address) + static_cast<uint32_t>(i));
    return true;
  }
  // All or nothing, as one WriteProcessMemory of a range the game has mapped.
  bool WriteCode(uint32_t h, int32_t address, std::span<const uint8_t> bytes) override {
    const bool landed = Mapped(h, address, bytes.size());
    codeWrites.push_back({h, address, {bytes.begin(), bytes.end()}, landed});
    if (!landed) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) memory[h][static_cast<uint32_t>(address) + static_cast<uint32_t>(i)] = bytes[i];
    return true;
  }

  // As the system answers for the game's code: no process behind the handle is Unknown; a range
  // that is not all mapped, or touches bytes marked as no code (data, another image), Elsewhere.
  game::CodePlace PlaceOfCode(uint32_t h, int32_t address, uint32_t size) override {
    if (memory.find(h) == memory.end()) return game::CodePlace::Unknown;
    if (!Mapped(h, address, size)) return game::CodePlace::Elsewhere;
    const auto marks = notCode.find(h);
    if (marks != notCode.end()) {
      for (uint32_t i = 0; i < size; ++i)
        if (marks->second.count(static_cast<uint32_t>(address) + i) != 0) return game::CodePlace::Elsewhere;
    }
    return game::CodePlace::GameCode;
  }
  std::map<uint32_t, std::set<uint32_t>> notCode;  // handle -> mapped bytes that are no game code

  // Maps `size` bytes of process `h` from `first`, each holding `fill`.
  void Map(uint32_t h, uint32_t first, uint32_t size, uint8_t fill = 0xCC) {
    for (uint32_t i = 0; i < size; ++i) memory[h][first + i] = fill;
  }
  // Maps the four bytes at `address` if they are not yet, and stores `value` there.
  void SetWord(uint32_t h, int32_t address, int32_t value) {
    for (uint32_t i = 0; i < 4; ++i) {
      memory[h][static_cast<uint32_t>(address) + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
  }
  // The four bytes at `address`, or -1 when they are not all mapped (not counted as a read).
  int32_t Word(uint32_t h, int32_t address) const {
    if (!Mapped(h, address)) return -1;
    const auto& m = memory.at(h);
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(m.at(static_cast<uint32_t>(address) + i)) << (8 * i);
    return static_cast<int32_t>(value);
  }
  // `n` bytes of process `h` from `address`; an unmapped byte reads as 0xCC.
  std::vector<uint8_t> Bytes(uint32_t h, uint32_t address, std::size_t n) const {
    std::vector<uint8_t> out;
    const auto p = memory.find(h);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t at = address + static_cast<uint32_t>(i);
      const bool mapped = p != memory.end() && p->second.count(at) != 0;
      out.push_back(mapped ? p->second.at(at) : 0xCC);
    }
    return out;
  }

  // A game process in a match: its pointer leads to a record at `base` with money and power 0.
  void AddProcess(uint32_t h, int32_t base) {
    SetWord(h, kPointer, base);
    SetWord(h, base + kMoney, 0);
    SetWord(h, base + kPower, 0);
  }
  int32_t Money(uint32_t h, int32_t base) const { return Word(h, base + kMoney); }

 private:
  bool Mapped(uint32_t h, int32_t address, std::size_t length = 4) const {
    const auto p = memory.find(h);
    if (p == memory.end()) return false;
    for (uint32_t i = 0; i < length; ++i) {
      if (p->second.count(static_cast<uint32_t>(address) + i) == 0) return false;
    }
    return true;
  }
};

}  // namespace ravkit::fakes
