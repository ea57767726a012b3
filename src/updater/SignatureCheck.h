// The publisher's signature, checked with CNG: ECDSA P-256 over SHA-256, the signature DER-encoded
// as `openssl dgst -sha256 -sign` writes it; and the SHA-256 of an open file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravkit::updater {

// Whether derSignature is the publisher's signature over message. False for an empty or unusable
// key, an undecodable signature or one that does not match.
bool PublisherSigned(std::string_view message, const std::vector<std::uint8_t>& derSignature,
                     const std::string& publicKeyPem);

// The SHA-256 of all the open file holds, read from its start; none when it cannot be read.
std::optional<std::array<std::uint8_t, 32>> Sha256OfOpenFile(void* fileHandle);

}  // namespace ravkit::updater
