// Code-page conversion through the binding table (MultiByteToWideChar, WideCharToMultiByte).
#pragma once

#include <string>
#include <string_view>

#include "update/TextConversions.h"

namespace ravkit::update {

inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageGbk = 936;
inline constexpr unsigned kCodePageAnsi = 0;

// Zero-terminated 8-bit text in `codePage` to UTF-16 little-endian bytes, terminating zero included.
std::string MultiByteToWide(std::string_view text, unsigned codePage = kCodePageUtf8);

// Zero-terminated UTF-16 little-endian bytes to 8-bit text in `codePage`; characters the code page
// lacks become its default character. The result ends at its first zero byte.
std::string WideToMultiByte(std::string_view wide, unsigned codePage = kCodePageAnsi);

// The system's strict conversions: invalid sequences and characters without an exact form refused.
const TextConversions& SystemConversions();

}  // namespace ravkit::update
