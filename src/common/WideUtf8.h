// Wide text (UTF-16 on Windows, UTF-32 where wchar_t is 32 bits, as in the native tests) to and
// from UTF-8 bytes, worked out here rather than by a code page of the system: the install's journal
// and the archive's marked entry names are UTF-8 on every system. Header-only, portable.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit {

namespace wide_utf8_detail {

inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

inline void AppendWide(std::wstring& out, char32_t c) {
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

}  // namespace wide_utf8_detail

// The UTF-8 bytes of `wide`. A surrogate without its partner (which no file name of a real
// system holds, but a wide text may) becomes U+FFFD, as the system's own conversion makes it.
inline std::string Utf8FromWide(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size() * 3);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = static_cast<char32_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && static_cast<char32_t>(wide[i + 1]) >= 0xDC00 &&
        static_cast<char32_t>(wide[i + 1]) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      c = 0xFFFD;
    }
    wide_utf8_detail::AppendUtf8(out, c);
  }
  return out;
}

// The wide text of valid UTF-8 bytes; nothing for bytes that are no UTF-8 (an overlong form, a
// surrogate, a sequence cut short or a stray continuation byte): a name read from them would be
// another file's.
inline std::optional<std::wstring> WideFromUtf8(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::size_t n = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (b < 0x80) {
      n = 1, c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      n = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4, c = b & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + n > utf8.size()) return std::nullopt;
    for (std::size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    wide_utf8_detail::AppendWide(out, c);
    i += n;
  }
  return out;
}

// The decimal digits of a number as wide text: std::to_wstring would link the runtime's whole wide
// formatting for two file names.
inline std::wstring WideDecimal(unsigned long long value) {
  wchar_t digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::wstring out;
  while (n > 0) out += digits[--n];
  return out;
}

}  // namespace ravkit
