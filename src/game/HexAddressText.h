// The text handed to the system's hexadecimal conversion: the given text when it already starts
// with "0x" (exactly those two bytes: "0X" does not count), otherwise "0x" in front of it.
#pragma once

#include <string>
#include <string_view>

namespace ravkit::game {

std::string HexAddressText(std::string_view text);

}  // namespace ravkit::game
