// The answer headers as the download reads them, any units: a header's wide value taken to ASCII,
// its reading as a "Content-Length", and its reading as the "Content-Range" of an answer to a
// resumed request, each held to the rule said simply here.
//
// Byte 0 picks the mode, byte 1 the status, bytes 2-9 the total and 10-17 the offset the download
// resumes at (0 < offset < total, as when a download resumes). Mode 0: the rest is the header's
// value as the system hands it over (UTF-16 units, little-endian pairs). Mode 1: the rest shapes
// the range the server should send (spaces before it, zeros before each number, what follows it,
// one byte changed), so that ranges that continue the download are tried as often as ones that do
// not.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "updater/ResumeCheck.h"

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Takes `number` (no leading zero) after any number of zeros from the front of text.
bool TakeNumber(std::string_view& text, const std::string& number) {
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  if (text.substr(0, number.size()) != number) return false;
  text.remove_prefix(number.size());
  return true;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

// The answer continues the download: 206, then, after spaces, "bytes <offset>-<total-1>/<total>"
// (decimal, zeros before a number allowed) and nothing but spaces and line ends.
bool Continues(int status, std::string_view range, std::int64_t offset, std::int64_t total) {
  if (status != 206) return false;
  while (!range.empty() && range.front() == ' ') range.remove_prefix(1);
  if (range.substr(0, 6) != "bytes ") return false;
  range.remove_prefix(6);
  if (!TakeNumber(range, std::to_string(offset)) || !TakeChar(range, '-') ||
      !TakeNumber(range, std::to_string(total - 1)) || !TakeChar(range, '/') || !TakeNumber(range, std::to_string(total))) {
    return false;
  }
  return range.find_first_not_of(" \r\n") == std::string_view::npos;
}

void Check(int status, const std::wstring& wide, std::int64_t offset, std::int64_t total) {
  using namespace ravkit::updater;
  // Unit for unit: ASCII as it is, every other unit '?'.
  const std::string value = HeaderValueText(wide);
  if (value.size() != wide.size()) __builtin_trap();
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto unit = static_cast<std::uint32_t>(wide[i]);
    if (value[i] != (unit < 0x80 ? static_cast<char>(unit) : '?')) __builtin_trap();
  }

  // A length is the value's digits, nothing else; the number they write, or unknown (-1) only when
  // it has more digits than a 64-bit length holds all of (19).
  const std::int64_t length = ContentLength(value);
  if (!AllDigits(value)) {
    if (length != -1) __builtin_trap();
  } else {
    const std::size_t first = value.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : value.substr(first);
    if (length == -1) {
      if (digits.size() < 19) __builtin_trap();
    } else if (length < 0 || std::to_string(length) != digits) {
      __builtin_trap();
    }
  }

  if (ContinuesDownload(status, value, offset, total) != Continues(status, value, offset, total)) __builtin_trap();
}

std::uint64_t Read64(const std::uint8_t* data) {
  std::uint64_t value = 0;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 18) return 0;
  static constexpr int kStatuses[] = {206, 206, 206, 200, 0, 416, 204, 207};
  const int status = kStatuses[data[1] & 7];
  // Small totals as often as large ones: the top byte also cuts the number's width.
  const std::uint64_t totalBits = Read64(data + 2) >> (data[9] & 63);
  const auto total = static_cast<std::int64_t>(2 + totalBits % (static_cast<std::uint64_t>(INT64_MAX) - 1));
  const auto offset = static_cast<std::int64_t>(1 + Read64(data + 10) % static_cast<std::uint64_t>(total - 1));
  const std::uint8_t* rest = data + 18;
  const std::size_t restSize = size - 18;

  std::wstring wide;
  if ((data[0] & 1) == 0) {
    for (std::size_t i = 0; i + 1 < restSize; i += 2) wide += static_cast<wchar_t>(rest[i] | (rest[i + 1] << 8));
  } else {
    auto at = [&](std::size_t i) -> unsigned { return i < restSize ? rest[i] : 0; };
    static constexpr const char* kEnds[] = {"", "\r\n", " ", " \r\n", "x", "\r\nx", "\t", "-"};
    std::string range = std::string(at(0) % 3, ' ') + "bytes " + std::string(at(1) % 3, '0') + std::to_string(offset) +
                        "-" + std::string(at(2) % 3, '0') + std::to_string(total - 1) + "/" +
                        std::string(at(3) % 3, '0') + std::to_string(total) + kEnds[at(4) % 8];
    wide.assign(range.begin(), range.end());
    if ((at(5) & 1) != 0) wide[at(6) % wide.size()] = static_cast<wchar_t>(at(7) | (at(8) << 8));
  }
  Check(status, wide, offset, total);
  return 0;
}
