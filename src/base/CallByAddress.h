// Calls a function known only by its address with 32-bit arguments, reporting whether the stack
// pointer came back where it was.
#pragma once

#include <cstdint>

namespace ravkit::base {

struct RawCallResult {
  uint32_t value;
  bool stackBalanced;
};

// Pushes args from last to first, calls target, and when cleanup is non-zero removes the
// arguments itself (for targets that leave them to the caller).
RawCallResult CallRaw(uintptr_t target, const uint32_t* args, uint32_t count, uint32_t cleanup);

// The program's one way of calling a function found at run time: goes through the table's
// CallWindowProcW row with a window-procedure shaped stub. An unbalanced stack is fatal.
uint32_t CallByAddress(uintptr_t target, const uint32_t* args, uint32_t count, uint32_t cleanup);

}  // namespace ravkit::base
