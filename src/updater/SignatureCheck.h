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
                     std::string_view publicKeyPem);

using Sha256Digest = std::array<std::uint8_t, 32>;

// The SHA-256 of all the open file holds, read from its start; none when it cannot be read.
std::optional<Sha256Digest> Sha256OfOpenFile(void* fileHandle);

// Fills `out` with bytes of the system's random number generator. False when it cannot.
bool RandomBytes(unsigned char* out, std::size_t count);

// A SHA-256 fed piece by piece, such as a download as its blocks arrive.
class Sha256Stream {
 public:
  Sha256Stream() = default;
  ~Sha256Stream() { Close(); }
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  // Starts (again) from nothing; false when the system gives no SHA-256.
  bool Start();
  bool Add(const void* data, std::size_t size);
  // The digest of all that was added; the stream is then used up.
  std::optional<Sha256Digest> Finish();

 private:
  void Close();
  void* algorithm_ = nullptr;
  void* hash_ = nullptr;
};

}  // namespace ravkit::updater
