// What the C++ runtime does when a program of this project cannot go on, kept small.
//
// Nothing in these programs catches an exception: the standard library's errors (out of memory,
// a length past the maximum, a bad index) all end in std::terminate and then abort(). The
// runtime's own versions of the functions below do the same, but link in a symbol demangler, the
// exception classes and two full copies of std::string to print one line on a console that a
// windowed program does not have. These definitions take their place: the same end, without the
// line.
//
// The same holds for operator new, which throws when memory runs out, and for the guard of a
// function-local static that is made at its first use, which throws when the making recurses:
// either throw links the whole unwinder (its tables, its personality routine, thread-local storage
// emulation), about a fifth of each exe.
// The guard below keeps what the language asks (made once, whichever thread comes first, the others
// waiting until it is made; made again after a making that did not finish) and ends a recursive
// first use as the runtime's does (its throw is caught by nobody), without the throw.
#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace __gnu_cxx {
[[noreturn]] void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

namespace std {
[[noreturn]] void __throw_bad_cast() { std::abort(); }
[[noreturn]] void __throw_bad_alloc() { std::abort(); }
[[noreturn]] void __throw_bad_typeid() { std::abort(); }
[[noreturn]] void __throw_bad_exception() { std::abort(); }
[[noreturn]] void __throw_bad_array_new_length() { std::abort(); }
[[noreturn]] void __throw_logic_error(const char*) { std::abort(); }
[[noreturn]] void __throw_range_error(const char*) { std::abort(); }
[[noreturn]] void __throw_domain_error(const char*) { std::abort(); }
[[noreturn]] void __throw_length_error(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range(const char*) { std::abort(); }
[[noreturn]] void __throw_runtime_error(const char*) { std::abort(); }
[[noreturn]] void __throw_overflow_error(const char*) { std::abort(); }
[[noreturn]] void __throw_underflow_error(const char*) { std::abort(); }
[[noreturn]] void __throw_invalid_argument(const char*) { std::abort(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
}  // namespace std

// Memory that cannot be had ends the program, as the runtime's operator new ends it (its bad_alloc
// is caught by nobody); without the throw, which would link the unwinder.
void* operator new(std::size_t size) {
  void* memory = std::malloc(size != 0 ? size : 1);
  if (memory == nullptr) std::abort();
  return memory;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

// The guard is 64 bits: its first byte says "made" (the compiler reads it before calling here),
// its second word holds the id of the one thread making the object (0: none).
extern "C" {

int __cxa_guard_acquire(long long* guard) {
  volatile LONG* const words = reinterpret_cast<volatile LONG*>(guard);
  for (;;) {
    if (__atomic_load_n(reinterpret_cast<volatile char*>(guard), __ATOMIC_ACQUIRE) != 0) return 0;
    const LONG self = static_cast<LONG>(::GetCurrentThreadId());
    const LONG maker = ::InterlockedCompareExchange(&words[1], self, 0);
    if (maker == self) std::abort();  // its own making uses it again
    if (maker == 0) {
      if (__atomic_load_n(reinterpret_cast<volatile char*>(guard), __ATOMIC_ACQUIRE) != 0) {
        ::InterlockedExchange(&words[1], 0);
        return 0;  // made by another thread between the two looks
      }
      return 1;  // this thread makes it
    }
    ::Sleep(0);  // another thread is making it
  }
}

void __cxa_guard_release(long long* guard) {
  volatile LONG* const words = reinterpret_cast<volatile LONG*>(guard);
  ::InterlockedOr(&words[0], 1);  // "made", after every write of the making
  ::InterlockedExchange(&words[1], 0);
}

void __cxa_guard_abort(long long* guard) {
  ::InterlockedExchange(&reinterpret_cast<volatile LONG*>(guard)[1], 0);
}

}  // extern "C"

// The C99 number formatter and reader of the MinGW runtime (__mingw_vsnprintf and __mingw_strtod,
// with their conversion tables about 35 KiB) come in through pugixml's number conversions, which
// these programs never call, and through the version number's strtod; and once in, their unwind
// tables keep them, whatever the linker drops. The system's msvcrt, imported anyway, formats and
// reads numbers as well: these take their place, calling it through its import table. The version
// number hands strtod only its checked decimal prefix ("12.345"), which msvcrt reads as the C
// library does; the program never changes the C locale, so the decimal point is '.'.
extern "C" {
extern double(__cdecl* _imp__strtod)(const char*, char**);
extern int(__cdecl* _imp___vsnprintf)(char*, size_t, const char*, va_list);

double __cdecl __mingw_strtod(const char* text, char** end) { return _imp__strtod(text, end); }

// C99's vsnprintf: always ends the text (when there is room for anything) and returns the length
// the whole text needs, where msvcrt's _vsnprintf leaves a cut text unended and returns -1. The
// length of a cut text is found by formatting it again into ever larger memory (msvcrt's own
// counting function would bring a runtime shim with it).
int __cdecl __mingw_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int length = _imp___vsnprintf(buffer, size, format, args);
  if (length < 0 || static_cast<size_t>(length) >= size) {
    if (size > 0) buffer[size - 1] = '\0';
    length = -1;
    for (size_t room = size < 256 ? 256 : size * 2; room <= (size_t{1} << 30); room *= 2) {
      char* const whole = static_cast<char*>(std::malloc(room));
      if (whole == nullptr) break;
      va_list each;
      va_copy(each, again);
      const int n = _imp___vsnprintf(whole, room, format, each);
      va_end(each);
      std::free(whole);
      if (n >= 0 && static_cast<size_t>(n) < room) {
        length = n;
        break;
      }
    }
  }
  va_end(again);
  return length;
}
}  // extern "C"
