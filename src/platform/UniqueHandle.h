// Owns one handle of a system or library kind and closes it once. Non-copyable, movable, converts
// to the raw handle. Each kind says how it is closed and which value means "no handle": null for
// most, all bits set (INVALID_HANDLE_VALUE) for files, snapshots and file searches. Portable.
#pragma once

#include <cstdint>
#include <utility>

namespace ravkit {

enum class NoHandle { Null, AllOnes };

template <class Handle, auto Close, NoHandle kNone = NoHandle::Null>
class UniqueHandle {
 public:
  static Handle None() {
    if constexpr (kNone == NoHandle::Null) {
      return Handle{};
    } else {
      return reinterpret_cast<Handle>(~std::uintptr_t{0});
    }
  }

  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : handle_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, None())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, None());
    }
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  void Reset(Handle h = None()) {
    if (Valid()) (void)Close(handle_);
    handle_ = h;
  }
  Handle Release() { return std::exchange(handle_, None()); }
  Handle Get() const { return handle_; }
  bool Valid() const { return handle_ != None(); }
  explicit operator bool() const { return Valid(); }
  operator Handle() const { return handle_; }

 private:
  Handle handle_ = None();
};

}  // namespace ravkit
