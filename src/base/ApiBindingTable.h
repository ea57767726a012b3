// Calls through the binding table: each row is bound by name at its first call and stays bound
// until ReleaseApiBindings. A row that cannot be bound, or a call that leaves the stack unbalanced,
// ends the program with the fatal error report.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "base/ApiRows.h"

namespace ravkit::base {

uint32_t CallApiRow(Api row, std::initializer_list<uint32_t> args);

template <class T>
uint32_t ToArg(T value) {
  if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  } else {
    return static_cast<uint32_t>(value);
  }
}

template <class... A>
uint32_t CallApi(Api row, A... args) {
  return CallApiRow(row, {ToArg(args)...});
}

// One row's binding: empty until its first call.
struct BoundRow {
  void* address = nullptr;
  void* module = nullptr;
};

// Binds `row` into `slot` at the first call and calls it; the table's rows all go through here.
// Exposed so that the Windows-side checks can prove the failure report with a row of their own.
uint32_t CallBoundRow(const ApiRow& row, BoundRow& slot, std::initializer_list<uint32_t> args);

// True once the row has been bound (for tests and diagnostics).
bool IsApiBound(Api row);

// Frees every library the table loaded. Called once when the program ends.
void ReleaseApiBindings();

}  // namespace ravkit::base
