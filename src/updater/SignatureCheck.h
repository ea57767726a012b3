// Checks a downloaded archive against the publisher's detached signature: ECDSA P-256 over the
// SHA-256 of the file, the signature DER-encoded as `openssl dgst -sha256 -sign` writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravkit::updater {

// False for an empty or unusable key, an undecodable signature, an unreadable file or a
// signature that does not match.
bool ArchiveSignatureValid(const std::string& archivePath, const std::vector<std::uint8_t>& derSignature,
                           const std::string& publicKeyPem);

}  // namespace ravkit::updater
