// The input dialog's text to number: leading white space skipped, one optional sign, then decimal
// digits up to the first other character; no digits give 0; beyond 32 bits the low 32 bits stay.
#pragma once

#include <cstdint>
#include <string_view>

namespace ravkit::features {

int32_t DecimalTextToInt32(std::string_view text);

}  // namespace ravkit::features
