// The money and power locks: a click re-reads the shared base from the game's pointer and asks
// for the number; each tick of a running lock writes the number at base + offset.
//
// The game makes a record for each match and frees it when the match ends; in its menu the pointer
// reads 0. So every tick reads the pointer afresh through the session's current handle and writes
// only through a record that is there (a read that worked and gave a non-zero address): a lock
// switched on in the menu starts holding at the first tick after the match has its record, it
// follows the game from one match to the next and to a restarted process, and it never writes
// into a record the game has left, nor at an offset from 0 or from a failed read.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/TimerPeriods.h"
#include "base/WindowControls.h"
#include "features/GameAccess.h"

namespace ravkit::features {

struct ValueLock {
  CheckBox checkBox;
  Timer timer;
  const char* dialogTitle;
  const char* prompt;
  const char* initialText;
  std::string_view offsetText;  // hexadecimal, converted at every tick
  int32_t value;                // the number held; set by a confirmed dialog, or by the key (below)
  bool entered = false;         // a number was confirmed in the dialog during this run
};

// The base address shared by both locks: the pointer's value at the last click or tick.
struct LockBase {
  int32_t address = 0;  // -1 after a failed read
};

// The modal input dialog for whole numbers. Confirming stores the number in `value` and reports
// true; cancelling leaves it untouched and reports false.
class NumberInput {
 public:
  virtual ~NumberInput() = default;
  virtual bool Ask(const char* prompt, const char* title, const char* initialText, int32_t& value) = 0;
};

inline constexpr std::string_view kBasePointerText = "A1E0C4";
// What the lock's global key holds before any number was confirmed in its dialog.
inline constexpr int32_t kHotkeyFirstValue = 10000;

void OnLockClick(ValueLock& lock, LockBase& base, WindowControls& controls, GameAccess& game,
                 NumberInput& input);
// The lock's global key: turns the box over and, with no dialog (the player stays in the game),
// holds the number confirmed last, or kHotkeyFirstValue when none was; turning it off stops the
// writes. Otherwise as a click: the base is re-read, and the first write comes one period later.
// Returns the new state.
bool OnLockHotkey(ValueLock& lock, LockBase& base, WindowControls& controls, GameAccess& game);
void OnLockTick(const ValueLock& lock, LockBase& base, GameAccess& game);

}  // namespace ravkit::features
