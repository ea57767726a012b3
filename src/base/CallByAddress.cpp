#include "base/CallByAddress.h"

#include <windows.h>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/Texts.h"

namespace ravkit::base {

namespace {

// Shaped as a window procedure so that the table's CallWindowProcW row can run it:
// (target address, argument array address, argument count, clean-up flag).
LRESULT CALLBACK CallStub(HWND target, UINT argsAddress, WPARAM count, LPARAM cleanup) {
  const RawCallResult r = CallRaw(reinterpret_cast<uintptr_t>(target),
                                  reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(argsAddress)),
                                  static_cast<uint32_t>(count), static_cast<uint32_t>(cleanup));
  if (!r.stackBalanced) {
    ReportFatalError(text::kErrorStackCode, text::kErrorStack);
  }
  return static_cast<LRESULT>(r.value);
}

}  // namespace

#if defined(__GNUC__) && defined(__i386__)
// The only assembly in the program: C++ cannot push a run-time number of arguments, nor see
// where the stack pointer stands after a call that may have taken the wrong amount off it.
RawCallResult CallRaw(uintptr_t target, const uint32_t* args, uint32_t count, uint32_t cleanup) {
  uint32_t cleanupBytes = cleanup != 0 ? count * 4 : 0;
  uint32_t result = static_cast<uint32_t>(target);
  uint32_t espBefore = 0;
  uint32_t espAfter = count;
  const uint32_t* argv = args;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "1:\n\t"
      "pushl -4(%%edx,%%ecx,4)\n\t"
      "decl %%ecx\n\t"
      "jnz 1b\n\t"
      "2:\n\t"
      "call *%%eax\n\t"
      "addl %%ebx, %%esp\n\t"
      "movl %%esp, %%ecx\n\t"
      "movl %%esi, %%esp\n\t"
      : "+a"(result), "+c"(espAfter), "+d"(argv), "=S"(espBefore)
      : "b"(cleanupBytes)
      : "edi", "memory", "cc");
  return {result, espBefore == espAfter};
}
#else
// Other compilers: the arguments are passed by a typed call; the stack check is not available.
RawCallResult CallRaw(uintptr_t target, const uint32_t* a, uint32_t count, uint32_t cleanup) {
  using U = uint32_t;
  uint32_t r = 0;
  if (cleanup == 0) {
    switch (count) {
      case 0: r = reinterpret_cast<U(WINAPI*)()>(target)(); break;
      case 1: r = reinterpret_cast<U(WINAPI*)(U)>(target)(a[0]); break;
      case 2: r = reinterpret_cast<U(WINAPI*)(U, U)>(target)(a[0], a[1]); break;
      case 3: r = reinterpret_cast<U(WINAPI*)(U, U, U)>(target)(a[0], a[1], a[2]); break;
      case 4: r = reinterpret_cast<U(WINAPI*)(U, U, U, U)>(target)(a[0], a[1], a[2], a[3]); break;
      case 5: r = reinterpret_cast<U(WINAPI*)(U, U, U, U, U)>(target)(a[0], a[1], a[2], a[3], a[4]); break;
      case 6: r = reinterpret_cast<U(WINAPI*)(U, U, U, U, U, U)>(target)(a[0], a[1], a[2], a[3], a[4], a[5]); break;
      case 7: r = reinterpret_cast<U(WINAPI*)(U, U, U, U, U, U, U)>(target)(a[0], a[1], a[2], a[3], a[4], a[5], a[6]); break;
      case 8: r = reinterpret_cast<U(WINAPI*)(U, U, U, U, U, U, U, U)>(target)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]); break;
      default: return {0, false};
    }
  } else {
    switch (count) {
      case 0: r = reinterpret_cast<U(__cdecl*)()>(target)(); break;
      case 1: r = reinterpret_cast<U(__cdecl*)(U)>(target)(a[0]); break;
      case 2: r = reinterpret_cast<U(__cdecl*)(U, U)>(target)(a[0], a[1]); break;
      case 3: r = reinterpret_cast<U(__cdecl*)(U, U, U)>(target)(a[0], a[1], a[2]); break;
      case 4: r = reinterpret_cast<U(__cdecl*)(U, U, U, U)>(target)(a[0], a[1], a[2], a[3]); break;
      default: return {0, false};
    }
  }
  return {r, true};
}
#endif

uint32_t CallByAddress(uintptr_t target, const uint32_t* args, uint32_t count, uint32_t cleanup) {
  return CallApi(Api::CallWindowProcW, &CallStub, target, args, count, cleanup);
}

}  // namespace ravkit::base
