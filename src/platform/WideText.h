// Where a text of the programs meets Windows. Every text of both programs is GBK inside (code
// page 936, byte for byte as the user sees it); Windows gets it as UTF-16, converted from code
// page 936 by name, never from the system's code page, which on an English, Japanese or
// Traditional Chinese system (or with the UTF-8 option on) would read the same bytes as other
// characters. Windows only; header-only, as both exes use it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::platform {

inline constexpr UINT kTextCodePage = 936;  // GBK, the code page of every narrow text here

// A conversion with MultiByteToWideChar's arguments: the system's own by default; Ravkit passes
// the one of its binding table, through which every code-page conversion of it goes.
using NarrowToWide = int (*)(UINT codePage, DWORD flags, const char* narrow, int narrowLength, wchar_t* wide,
                             int wideSize);

inline int SystemNarrowToWide(UINT codePage, DWORD flags, const char* narrow, int narrowLength, wchar_t* wide,
                              int wideSize) {
  return ::MultiByteToWideChar(codePage, flags, narrow, narrowLength, wide, wideSize);
}

// The UTF-16 form of GBK text. A byte that is no GBK character becomes the system's stand-in
// (U+FFFD or the byte's own look-alike) rather than ending the text: what a player sees of a
// damaged text is better than nothing.
inline std::wstring WideFromGbk(std::string_view gbk, NarrowToWide convert = SystemNarrowToWide) {
  if (gbk.empty()) return {};
  const int length = static_cast<int>(gbk.size());
  const int needed = convert(kTextCodePage, 0, gbk.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  const int written = convert(kTextCodePage, 0, gbk.data(), length, wide.data(), needed);
  wide.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return wide;
}

// The GBK form of UTF-16 text, only when every character has its exact GBK form: no best-fit
// look-alike, no default character. Nothing otherwise.
inline std::optional<std::string> GbkFromWide(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int needed =
      ::WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, nullptr, 0, nullptr, &usedDefault);
  if (needed <= 0 || usedDefault) return std::nullopt;
  std::string gbk(static_cast<std::size_t>(needed), '\0');
  const int written = ::WideCharToMultiByte(kTextCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), length, gbk.data(),
                                            needed, nullptr, &usedDefault);
  if (written != needed || usedDefault) return std::nullopt;
  return gbk;
}

// GBK text of a program as Windows gets it: the wide form, for the ...W function it goes to.
// `WideText(text).c_str()` lives until the end of the full expression that holds it.
class WideText {
 public:
  explicit WideText(std::string_view gbk, NarrowToWide convert = SystemNarrowToWide)
      : wide_(WideFromGbk(gbk, convert)) {}
  const wchar_t* c_str() const { return wide_.c_str(); }
  const std::wstring& str() const { return wide_; }
  operator const wchar_t*() const { return wide_.c_str(); }  // NOLINT: made to be passed as it is

 private:
  std::wstring wide_;
};

}  // namespace ravkit::platform
