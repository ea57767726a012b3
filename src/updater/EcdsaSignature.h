// Turns the two integers of a decoded ECDSA P-256 signature (little-endian, as the system's
// decoder gives them, possibly shorter than 32 bytes or with a zero sign byte) into the 64-byte
// big-endian r||s that CNG verifies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ravkit::updater {

std::optional<std::array<std::uint8_t, 64>> RawP256Signature(std::span<const std::uint8_t> rLittleEndian,
                                                            std::span<const std::uint8_t> sLittleEndian);

}  // namespace ravkit::updater
