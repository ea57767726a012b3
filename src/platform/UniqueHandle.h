// Owns one Win32 handle and closes it once. Non-copyable, movable, converts to the raw handle.
#pragma once

#include <utility>

namespace ravkit {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : handle_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Traits::Invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, Traits::Invalid());
    }
    return *this;
  }
  ~UniqueHandle() { Reset(); }

  void Reset(Handle h = Traits::Invalid()) {
    if (Valid()) Traits::Close(handle_);
    handle_ = h;
  }
  Handle Release() { return std::exchange(handle_, Traits::Invalid()); }
  Handle Get() const { return handle_; }
  bool Valid() const { return handle_ != Traits::Invalid() && handle_ != Handle{}; }
  explicit operator bool() const { return Valid(); }
  operator Handle() const { return handle_; }

 private:
  Handle handle_ = Traits::Invalid();
};

}  // namespace ravkit
