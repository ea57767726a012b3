// Release statements, any bytes: a statement read is the four lines it must be, and judging it
// never fails whatever version or hash it states.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/ReleaseStatement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const auto statement = ravkit::updater::ParseReleaseStatement(file);
  if (!statement) return 0;
  // The signed part is the file's own first three lines, byte for byte.
  if (file.substr(0, statement->signedPart.size()) != statement->signedPart) __builtin_trap();
  if (statement->signedPart.find("version " + statement->versionText + "\n") == std::string::npos) __builtin_trap();
  if (statement->sha256Hex.size() != 64) __builtin_trap();
  for (const char c : statement->sha256Hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) __builtin_trap();
  }
  if (statement->signatureDer.empty()) __builtin_trap();
  // Judged against its own hash and another one, by a program of a few versions.
  for (const double built : {0.0, 3.2, 1e15}) {
    (void)ravkit::updater::JudgeStatement(*statement, statement->sha256Hex, built);
    (void)ravkit::updater::JudgeStatement(*statement, std::string(64, '0'), built);
  }
  return 0;
}
