// Code-page conversion through the binding table (MultiByteToWideChar, WideCharToMultiByte).
#pragma once

#include <string>
#include <string_view>

#include "update/TextConversions.h"

namespace ravkit::update {

inline constexpr unsigned kCodePageUtf8 = 65001;
inline constexpr unsigned kCodePageGbk = 936;

// The system's strict conversions: invalid sequences and characters without an exact form refused.
const TextConversions& SystemConversions();

}  // namespace ravkit::update
