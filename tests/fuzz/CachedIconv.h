// iconv (glibc's own converters) for the fuzz targets, each converter opened once for every run:
// opening one costs more than most runs. Strict, as the tests' conversions (../unit/IconvWide.h):
// an invalid sequence, or a character without a form in the other encoding, gives nothing.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace ravkit::fuzz {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) __builtin_trap();
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The text converted whole; none when any of it cannot be.
  std::optional<std::string> operator()(std::string_view text) const {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd_, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// Bytes read by a converter to UTF-32LE as wide text (wchar_t as the host holds it: 32 bits,
// little-endian). UTF-32 holds no surrogate and nothing past U+10FFFF: glibc's UTF-8 reader alone
// takes the old forms of up to 31 bits.
inline std::optional<std::wstring> WideText(const Converter& toUtf32, std::string_view bytes) {
  static_assert(sizeof(wchar_t) == 4, "the native build's wide text is UTF-32");
  const std::optional<std::string> wide = toUtf32(bytes);
  if (!wide || wide->size() % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring text(wide->size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), wide->data(), wide->size());
  return text;
}

inline std::optional<std::wstring> WideFromUtf8(std::string_view utf8) {
  static const Converter fromUtf8("UTF-32LE", "UTF-8");
  return WideText(fromUtf8, utf8);
}

// GBK read strictly, as the system reads it with MB_ERR_INVALID_CHARS: only text that iconv reads
// and writes back as the same bytes (as ../unit/IconvConversions.h reads it).
inline std::optional<std::wstring> WideFromGbk(std::string_view gbk) {
  static const Converter fromGbk("UTF-32LE", "CP936");
  static const Converter toGbk("CP936", "UTF-32LE");
  const std::optional<std::wstring> wide = WideText(fromGbk, gbk);
  if (!wide) return std::nullopt;
  const std::string utf32(reinterpret_cast<const char*>(wide->data()), wide->size() * sizeof(wchar_t));
  if (toGbk(utf32) != std::optional<std::string>(std::string(gbk))) return std::nullopt;
  return wide;
}

}  // namespace ravkit::fuzz
