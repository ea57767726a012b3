// bcrypt: the release statement's SHA-256 and its ECDSA signature, and the install's random signal name.
#include <windows.h>
#include <bcrypt.h>

#include "platform/SystemImport.h"

namespace {
constexpr char kBCrypt[] = "bcrypt.dll";
// What a function of a library that cannot be loaded gives: never STATUS_SUCCESS.
constexpr LONG kDllNotFound = static_cast<LONG>(0xC0000135);  // STATUS_DLL_NOT_FOUND
}

RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptOpenAlgorithmProvider, 16, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptCloseAlgorithmProvider, 8, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptCreateHash, 28, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptHashData, 16, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptFinishHash, 16, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptDestroyHash, 4, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptVerifySignature, 28, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptDestroyKey, 4, kDllNotFound)
RAVKIT_SYSTEM_IMPORT(kBCrypt, BCryptGenRandom, 16, kDllNotFound)
