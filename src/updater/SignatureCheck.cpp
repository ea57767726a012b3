/*
 * Checks an ECDSA signature over a message with Windows' crypto libraries, and supplies the
 * SHA-256 hashing and random bytes. PublisherSigned imports the PEM key, decodes the DER signature
 * to raw form, hashes the message and verifies the digest; a failure at any step gives false, just
 * as a wrong signature does. Hashing goes through Sha256Stream, which needs Start, then Add as
 * often as wanted, then Finish.
 */
#include "updater/SignatureCheck.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <array>
#include <optional>
#include <string>

#include "platform/Win32Handles.h"
#include "updater/EcdsaSignature.h"

namespace ravkit::updater {
namespace {

void FreeLocal(void* memory) { ::LocalFree(memory); }
void DestroyKey(BCRYPT_KEY_HANDLE key) { ::BCryptDestroyKey(key); }
using LocalMemory = UniqueHandle<void*, FreeLocal>;
using KeyHandle = UniqueHandle<BCRYPT_KEY_HANDLE, DestroyKey>;

bool Succeeded(NTSTATUS status) { return status >= 0; }

KeyHandle ImportPublicKey(std::string_view pem) {
  if (pem.empty()) return KeyHandle();
  // A PEM text is ASCII: its wide form is its bytes widened.
  const std::wstring text(pem.begin(), pem.end());
  // The first call, without a buffer, only asks for the size; the second fills the buffer and sets
  // derSize to the bytes written.
  DWORD derSize = 0;
  if (!::CryptStringToBinaryW(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &derSize, nullptr, nullptr)) {
    return KeyHandle();
  }
  std::vector<BYTE> der(derSize);
  if (!::CryptStringToBinaryW(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &derSize, nullptr, nullptr)) {
    return KeyHandle();
  }
  void* decoded = nullptr;
  DWORD decodedSize = 0;
  if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, der.data(), derSize, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &decoded, &decodedSize)) {
    return KeyHandle();
  }
  // The fields of keyInfo point into this one block, so `info` must stay alive until the key is
  // imported.
  LocalMemory info(decoded);
  auto* keyInfo = static_cast<CERT_PUBLIC_KEY_INFO*>(decoded);
  // A key of another algorithm, such as RSA, is refused before the import.
  if (!keyInfo->Algorithm.pszObjId || std::string(keyInfo->Algorithm.pszObjId) != szOID_ECC_PUBLIC_KEY) return KeyHandle();
  BCRYPT_KEY_HANDLE key = nullptr;
  if (!::CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, keyInfo, 0, nullptr, &key)) return KeyHandle();
  return KeyHandle(key);
}

std::optional<std::array<std::uint8_t, 64>> DecodeSignature(const std::vector<std::uint8_t>& der) {
  if (der.empty()) return std::nullopt;
  void* decoded = nullptr;
  DWORD decodedSize = 0;
  if (!::CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ECC_SIGNATURE, der.data(), static_cast<DWORD>(der.size()),
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &decodedSize)) {
    return std::nullopt;
  }
  LocalMemory memory(decoded);
  const auto* signature = static_cast<const CERT_ECC_SIGNATURE*>(decoded);
  // CryptoAPI gives r and s as integers of varying length inside `memory`, while the verify call
  // takes a fixed 64 bytes, 32 for each; the copy must be made before `memory` is freed.
  return RawP256Signature({signature->r.pbData, signature->r.cbData}, {signature->s.pbData, signature->s.cbData});
}

}  // namespace

bool Sha256Stream::Start() {
  // Drops a hash still under way, so a stream can be started again at any time.
  Close();
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!Succeeded(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
  // Stored before the hash is created, so that Close can release the provider even when the next
  // call fails.
  algorithm_ = algorithm;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!Succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) return false;
  hash_ = hash;
  return true;
}

// Fails unless Start succeeded and Finish has not yet run, as hash_ is null otherwise. The size
// must fit a ULONG; larger data goes in pieces, as Sha256OfOpenFile does. The const_cast only
// suits the API's signature, which reads the data.
bool Sha256Stream::Add(const void* data, std::size_t size) {
  return hash_ != nullptr &&
         Succeeded(::BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void*>(data)), static_cast<ULONG>(size), 0));
}

std::optional<Sha256Digest> Sha256Stream::Finish() {
  Sha256Digest digest{};
  const bool done = hash_ != nullptr &&
                    Succeeded(::BCryptFinishHash(hash_, digest.data(), static_cast<ULONG>(digest.size()), 0));
  // A finished hash object takes no more data, so both handles go, on failure too; the next use
  // needs Start.
  Close();
  if (!done) return std::nullopt;
  return digest;
}

void Sha256Stream::Close() {
  // The hash goes before the provider it was created from.
  if (hash_ != nullptr) ::BCryptDestroyHash(hash_);
  if (algorithm_ != nullptr) ::BCryptCloseAlgorithmProvider(algorithm_, 0);
  hash_ = nullptr;
  algorithm_ = nullptr;
}

std::optional<Sha256Digest> Sha256OfOpenFile(void* fileHandle) {
  LARGE_INTEGER start{};
  // The handle may stand anywhere, such as at the end after writing, so reading begins at the
  // start. It ends up at the file's end and stays open for the caller.
  if (!::SetFilePointerEx(fileHandle, start, nullptr, FILE_BEGIN)) return std::nullopt;
  Sha256Stream sha;
  if (!sha.Start()) return std::nullopt;
  std::vector<BYTE> buffer(1 << 20);
  for (;;) {
    DWORD got = 0;
    // A read error gives none rather than the digest of only the part read so far.
    if (!::ReadFile(fileHandle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    if (!sha.Add(buffer.data(), got)) return std::nullopt;
  }
  return sha.Finish();
}

bool PublisherSigned(std::string_view message, const std::vector<std::uint8_t>& derSignature,
                     std::string_view publicKeyPem) {
  KeyHandle key = ImportPublicKey(publicKeyPem);
  if (!key) return false;
  std::optional<std::array<std::uint8_t, 64>> signature = DecodeSignature(derSignature);
  if (!signature) return false;
  Sha256Stream sha;
  if (!sha.Start() || !sha.Add(message.data(), message.size())) return false;
  std::optional<Sha256Digest> digest = sha.Finish();
  if (!digest) return false;
  return Succeeded(::BCryptVerifySignature(key, nullptr, digest->data(), static_cast<ULONG>(digest->size()),
                                           signature->data(), static_cast<ULONG>(signature->size()), 0));
}

bool RandomBytes(unsigned char* out, std::size_t count) {
  constexpr ULONG kSystemPreferredRng = 0x00000002;  // BCRYPT_USE_SYSTEM_PREFERRED_RNG
  // A null algorithm handle is accepted only together with this flag. When the result is false,
  // `out` must not be used.
  return BCryptGenRandom(nullptr, out, static_cast<ULONG>(count), kSystemPreferredRng) == 0;
}

}  // namespace ravkit::updater
