#include "game/HexAddressText.h"

namespace ravkit::game {

// "24C" becomes "0x24C", "0x52D0" stays as it is, and empty text becomes "0x".
std::string HexAddressText(std::string_view text) {
  if (text.substr(0, 2) == "0x") return std::string(text);
  std::string prefixed = "0x";
  prefixed += text;
  return prefixed;
}

}  // namespace ravkit::game
