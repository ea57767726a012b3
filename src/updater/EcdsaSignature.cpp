#include "updater/EcdsaSignature.h"

namespace ravkit::updater {
namespace {

// Writes one integer big-endian into 32 bytes, left-padded; false if it needs more.
bool PutInteger(std::span<const std::uint8_t> littleEndian, std::uint8_t* out32) {
  std::size_t length = littleEndian.size();
  while (length > 0 && littleEndian[length - 1] == 0) --length;  // high-order zeros
  if (length == 0 || length > 32) return false;                  // zero is never a valid r or s
  for (std::size_t i = 0; i < length; ++i) out32[31 - i] = littleEndian[i];
  return true;
}

}  // namespace

std::optional<std::array<std::uint8_t, 64>> RawP256Signature(std::span<const std::uint8_t> r,
                                                            std::span<const std::uint8_t> s) {
  std::array<std::uint8_t, 64> raw{};
  if (!PutInteger(r, raw.data()) || !PutInteger(s, raw.data() + 32)) return std::nullopt;
  return raw;
}

}  // namespace ravkit::updater
