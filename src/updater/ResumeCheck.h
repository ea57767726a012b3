// How the download reads a server's answer: a header's value as the system hands it over (wide),
// the length the answer announces ("Content-Length"), and whether an answer to a resumed request
// continues the download where it stopped: status 206 with
// "Content-Range: bytes <offset>-<total-1>/<total>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravkit::updater {

// A header's value (a length, a range: ASCII) from its wide form, unit for unit: a unit beyond
// ASCII becomes '?', which no reading of a length or a range takes.
std::string HeaderValueText(std::wstring_view wide);

// The length a "Content-Length" value announces: decimal digits and nothing else (no sign, no
// space); -1, an unknown length, for an empty value, any other character, or a number too large
// to hold.
std::int64_t ContentLength(std::string_view value);

bool ContinuesDownload(int status, std::string_view contentRange, std::int64_t offset, std::int64_t total);

}  // namespace ravkit::updater
