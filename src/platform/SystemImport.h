// Functions of the libraries that are not among the system's known DLLs, bound at their first
// call from the system folder (a DLL put beside the program never runs inside it).
//
// The program's code calls these functions as declared by the Windows headers: through the import
// slot "__imp__<name>@<bytes>" that an import library would give. Here each slot is defined by
// RAVKIT_SYSTEM_IMPORT instead, pointing first at LoadOnFirstCall, which loads the library by its
// full path in the system folder, finds the function, puts it into the slot (later calls go
// straight to it) and calls it. A slot whose byte count does not match the header's declaration
// leaves the program's reference undefined: the link fails, nothing is bound wrongly. Windows only.
#pragma once

#include <windows.h>

#include <type_traits>

namespace ravkit::platform {

// `name` in `dll`, loaded from the system folder; nullptr when either cannot be found.
FARPROC FindSystemFunction(const char* dll, const char* name);

template <class Function>
struct Loader;

template <class R, class... A>
struct Loader<R(WINAPI*)(A...)> {
  using Pointer = R(WINAPI*)(A...);

  // Binds the slot at the first call. A library or function that cannot be found gives `failure`
  // with ERROR_MOD_NOT_FOUND, as a failed call of the function would.
  template <Pointer* Slot, const char* Dll, const char* Name, auto Failure>
  static R WINAPI FirstCall(A... args) {
    const FARPROC found = FindSystemFunction(Dll, Name);
    if (found == nullptr) {
      ::SetLastError(ERROR_MOD_NOT_FOUND);
      return static_cast<R>(Failure);
    }
    *Slot = reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(found));
    return (*Slot)(args...);
  }
};

}  // namespace ravkit::platform

// One function: its library (a constant char array), its name, the byte count of its arguments
// (the "@n" of its decorated name) and the value it gives when it cannot be bound.
#define RAVKIT_SYSTEM_IMPORT(dll, name, bytes, failure)                                                       \
  namespace {                                                                                                \
  constexpr char kName_##name[] = #name;                                                                     \
  using Pointer_##name = decltype(&::name);                                                                  \
  }                                                                                                          \
  extern "C" Pointer_##name slot_##name __asm__("__imp__" #name "@" #bytes);                                 \
  Pointer_##name slot_##name =                                                                               \
      &ravkit::platform::Loader<Pointer_##name>::FirstCall<&slot_##name, dll, kName_##name, failure>;
