// The publisher's signature as the Updater decodes it, any bytes: the DER sequence of the two
// integers r and s, which the system decodes on Windows (CryptDecodeObjectEx, X509_ECC_SIGNATURE:
// each integer little-endian, its zero sign byte kept or not), then taken into the 64-byte r||s
// that CNG verifies. OpenSSL stands in for the system's decoder here, and its big numbers are the
// oracle: r||s is each number big-endian in 32 bytes, and it is refused exactly when a number is
// zero, negative or wider than 256 bits.
//
// Byte 0: bit 0 picks the input's form, bit 1 keeps a zero sign byte above a high top byte.
// Form 0: the rest is the DER signature. Form 1: the rest is r and s as the system may hand them
// over, little-endian, byte 1 the length of r.
#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "updater/EcdsaSignature.h"

namespace {

// What the oracle expects of one number: its 32 big-endian bytes, or none.
std::optional<std::array<std::uint8_t, 32>> Expected(const BIGNUM* number) {
  if (BN_is_zero(number) || BN_is_negative(number) || BN_num_bits(number) > 256) return std::nullopt;
  std::array<std::uint8_t, 32> bytes{};
  if (BN_bn2binpad(number, bytes.data(), static_cast<int>(bytes.size())) != 32) __builtin_trap();
  return bytes;
}

// The number little-endian, in its fewest bytes, with a zero above a top byte of 0x80 or more when
// the sign byte is kept (as DER writes it).
std::vector<std::uint8_t> LittleEndian(const BIGNUM* number, bool signByte) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(number)));
  if (!bytes.empty() && BN_bn2lebinpad(number, bytes.data(), static_cast<int>(bytes.size())) < 0) __builtin_trap();
  if (signByte && !bytes.empty() && bytes.back() >= 0x80) bytes.push_back(0);
  return bytes;
}

void Check(std::span<const std::uint8_t> r, std::span<const std::uint8_t> s, const BIGNUM* rNumber,
           const BIGNUM* sNumber) {
  const auto raw = ravkit::updater::RawP256Signature(r, s);
  const auto rExpected = Expected(rNumber);
  const auto sExpected = Expected(sNumber);
  if (raw.has_value() != (rExpected && sExpected)) __builtin_trap();
  if (!raw) return;
  if (!std::equal(rExpected->begin(), rExpected->end(), raw->begin())) __builtin_trap();
  if (!std::equal(sExpected->begin(), sExpected->end(), raw->begin() + 32)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool signByte = (data[0] & 2) != 0;
  if ((data[0] & 1) == 0) {
    const unsigned char* der = data + 1;
    ECDSA_SIG* signature = d2i_ECDSA_SIG(nullptr, &der, static_cast<long>(size - 1));
    if (signature == nullptr) return 0;
    const BIGNUM* r = ECDSA_SIG_get0_r(signature);
    const BIGNUM* s = ECDSA_SIG_get0_s(signature);
    // A negative integer the system would hand over as its two's complement bytes, whose reading
    // is not the same number: the oracle says nothing of those.
    if (!BN_is_negative(r) && !BN_is_negative(s)) {
      const std::vector<std::uint8_t> rBytes = LittleEndian(r, signByte), sBytes = LittleEndian(s, signByte);
      Check(rBytes, sBytes, r, s);
    }
    ECDSA_SIG_free(signature);
    return 0;
  }
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const std::size_t rLength = data[1] < rest.size() ? data[1] : rest.size();
  const std::span<const std::uint8_t> r = rest.first(rLength), s = rest.subspan(rLength);
  BIGNUM* rNumber = BN_lebin2bn(r.data(), static_cast<int>(r.size()), nullptr);
  BIGNUM* sNumber = BN_lebin2bn(s.data(), static_cast<int>(s.size()), nullptr);
  if (rNumber == nullptr || sNumber == nullptr) __builtin_trap();
  Check(r, s, rNumber, sNumber);
  BN_free(rNumber);
  BN_free(sNumber);
  return 0;
}
