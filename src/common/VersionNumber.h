// The version number rule of the update check: reading a number from the manifest's version text,
// and deciding whether it is newer than the program's own. The Updater holds a signed release
// statement's version against the same rule. Portable; texts are GBK.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::version {

// Full-width ASCII forms (GBK 0xA3A1..0xA3FE, and the ideographic space 0xA1A1) folded to their
// ASCII characters; every other byte or double-byte character is kept as it is.
std::string FoldFullWidth(std::string_view gbk);

// The number the text starts with: full-width forms folded, leading blanks skipped, then the
// longest leading decimal number (sign, digits, decimal point, exponent). 0 when there is none.
double ParseVersionNumber(std::string_view gbk);

// The one form of a release's version that the publisher's tool signs, the build takes as the
// program's number, and the Updater accepts in a release statement: digits, no leading zero before
// another digit, at most one decimal point with digits after it that do not end in 0, at most 15
// digits in all. Every such text is read by a double as exactly the number written, so "3.10"
// (which reads as 3.1), "3.2.1" (3.2) or a 400-digit number (infinity) are none of them.
inline constexpr std::size_t kMaxReleaseVersionDigits = 15;
std::optional<double> ReadReleaseVersion(std::string_view text);

// Differences up to this are rounding noise, not a newer version.
inline constexpr double kVersionTolerance = 1e-7;

// True when (announced - current), taken in extended precision, is greater than the tolerance.
// A difference that is not a number is not greater.
bool IsNewerVersion(double announced, double current);

}  // namespace ravkit::version
