// CRYPT32: the publisher's public key, read from its PEM text.
#include <windows.h>
#include <wincrypt.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kCrypt32[] = "CRYPT32.dll";
}

RAVKIT_SYSTEM_IMPORT(kCrypt32, CryptStringToBinaryW, 28, FALSE)
RAVKIT_SYSTEM_IMPORT(kCrypt32, CryptDecodeObjectEx, 32, FALSE)
RAVKIT_SYSTEM_IMPORT(kCrypt32, CryptImportPublicKeyInfoEx2, 20, FALSE)
