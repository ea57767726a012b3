/*
 * Turns the text of a signature file into its fields and decides whether the archive it describes
 * may be installed. Parsing is all or nothing: a missing line, a wrong prefix or a trailing byte
 * gives none. The signature itself is only decoded here, so a verdict from JudgeStatement means
 * something only once the signature has been verified over signedPart.
 */
#include "updater/ReleaseStatement.h"

#include "common/VersionNumber.h"

namespace ravkit::updater {
namespace {

constexpr std::string_view kHead = "ravkit-release\n";
constexpr std::string_view kVersion = "version ";
constexpr std::string_view kSha256 = "sha256 ";
constexpr std::string_view kSignature = "signature ";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The line starting at `at` without its "\n"; `at` moves past it. None when no "\n" ends it.
std::optional<std::string_view> TakeLine(std::string_view file, std::size_t& at) {
  const std::size_t end = file.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = file.substr(at, end - at);
  at = end + 1;
  return line;
}

bool IsLowerHex(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::optional<ReleaseStatement> ParseReleaseStatement(std::string_view file) {
  if (file.substr(0, kHead.size()) != kHead) return std::nullopt;
  std::size_t at = kHead.size();
  const auto version = TakeLine(file, at);
  const auto sha256 = TakeLine(file, at);
  // Taken before the signature line is read, so the signed part keeps the first three lines with
  // their line ends, byte for byte.
  const std::size_t signedEnd = at;
  const auto signature = TakeLine(file, at);
  // A failed TakeLine leaves `at` unmoved, so the three results can be tested together; `at` must
  // then stand at the file's end, which refuses a fifth line.
  if (!version || !sha256 || !signature || at != file.size()) return std::nullopt;
  if (version->substr(0, kVersion.size()) != kVersion || sha256->substr(0, kSha256.size()) != kSha256 ||
      signature->substr(0, kSignature.size()) != kSignature) {
    return std::nullopt;
  }
  ReleaseStatement statement;
  statement.signedPart = std::string(file.substr(0, signedEnd));
  statement.versionText = std::string(version->substr(kVersion.size()));
  statement.sha256Hex = std::string(sha256->substr(kSha256.size()));
  // JudgeStatement compares digests as text and HexOf writes lower case, so upper case is refused
  // here. A "\r" before the line end would be a 65th character and fails too.
  if (statement.versionText.empty() || statement.sha256Hex.size() != 64 || !IsLowerHex(statement.sha256Hex)) {
    return std::nullopt;
  }
  const std::string_view hex = signature->substr(kSignature.size());
  if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "3a" this is 3 * 16 + 10 = 58.
    statement.signatureDer.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return statement;
}

std::string HexOf(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

StatementVerdict JudgeStatement(const ReleaseStatement& statement, std::string_view archiveSha256Hex,
                                double builtVersion) {
  // The hash is compared first, so a statement about another archive gives OtherArchive whatever
  // its version says.
  if (statement.sha256Hex != archiveSha256Hex) return StatementVerdict::OtherArchive;
  const std::optional<double> version = version::ReadReleaseVersion(statement.versionText);
  if (!version) return StatementVerdict::VersionUnreadable;
  return version::IsNewerVersion(*version, builtVersion) ? StatementVerdict::Install : StatementVerdict::NotNewer;
}

}  // namespace ravkit::updater
