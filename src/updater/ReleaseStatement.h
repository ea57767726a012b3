// What the publisher signs for a release: a short statement of the version number and the
// archive's SHA-256, published at the archive's address + ".sig" together with its signature.
// Signing the statement instead of the bare archive binds the archive to its version, so an old
// signed archive cannot be offered again as a newer release. Portable.
//
// The file, ASCII, each line ending in "\n":
//   ravkit-release
//   version <the version number in the one release form, such as 3.3>
//   sha256 <64 lower-case hexadecimal digits>
//   signature <hexadecimal digits of the DER ECDSA P-256 signature over the lines above>
// tools/publisher/sign.sh writes it with plain openssl.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravkit::updater {

struct ReleaseStatement {
  std::string signedPart;                  // the first three lines, exactly as they stand
  std::string versionText;                 // after "version "
  std::string sha256Hex;                   // after "sha256 ", lower case
  std::vector<std::uint8_t> signatureDer;  // decoded from the "signature " line
};

// None unless the file has exactly the four lines above, in that order.
std::optional<ReleaseStatement> ParseReleaseStatement(std::string_view file);

// Lower-case hexadecimal of bytes.
std::string HexOf(const std::uint8_t* bytes, std::size_t count);

// What a statement whose signature holds says of the archive: installed only when the archive's
// hash is the stated one, the stated version is written in the one release form
// (common/VersionNumber.h), and it is newer than the version of the program this Updater was built
// with (the update check's comparison rule).
enum class StatementVerdict { Install, OtherArchive, VersionUnreadable, NotNewer };
StatementVerdict JudgeStatement(const ReleaseStatement& statement, std::string_view archiveSha256Hex,
                                double builtVersion);

}  // namespace ravkit::updater
