// Code page 936 (GBK), the code page of every narrow text here, as the one rule that every byte
// scan of the program and the Updater follows: a lead byte 0x81-0xFE followed by a trail byte
// 0x40-0xFE other than 0x7F is one double-byte character; every other byte stands alone, 0x80
// (the euro sign) and 0xFF among them. A scan that took any byte >= 0x80 as a lead would let a
// lone one swallow the separator, quote or backslash after it. Portable.
#pragma once

#include <cstddef>
#include <string_view>

namespace ravkit::gbk {

inline constexpr bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline constexpr bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// The number of bytes (1 or 2) of the character that starts at text[i]; i < text.size().
inline constexpr std::size_t CharLength(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i])) &&
                 IsTrailByte(static_cast<unsigned char>(text[i + 1]))
             ? 2
             : 1;
}

// Calls each(index, length) for every character of text, in order.
template <class Each>
constexpr void ForEachChar(std::string_view text, Each each) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = CharLength(text, i);
    each(i, n);
    i += n;
  }
}

}  // namespace ravkit::gbk
