/*
 * Reads numbers out of HTTP header text strictly: a doubtful length counts as unknown, and a
 * doubtful range means the answer does not continue the download. ContinuesDownload consumes the
 * range from the front, each helper removing what it matched.
 */
#include "updater/ResumeCheck.h"

#include <charconv>
#include <cstdint>

namespace ravkit::updater {
namespace {

bool ReadNumber(std::string_view& text, std::int64_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool Take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::string HeaderValueText(std::wstring_view wide) {
  std::string value;
  value.reserve(wide.size());
  for (const wchar_t unit : wide) value += static_cast<std::uint32_t>(unit) < 0x80 ? static_cast<char>(unit) : '?';
  return value;
}

std::int64_t ContentLength(std::string_view value) {
  if (value.empty()) return -1;
  std::int64_t length = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return -1;
    // Leaves room for one more digit up to 9, so the next line cannot overflow; the last few
    // values below INT64_MAX are refused as well.
    if (length > (INT64_MAX - 9) / 10) return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

bool ContinuesDownload(int status, std::string_view range, std::int64_t offset, std::int64_t total) {
  if (status != 206 || total <= 0) return false;
  while (!range.empty() && range.front() == ' ') range.remove_prefix(1);
  if (range.substr(0, 6) != "bytes ") return false;
  range.remove_prefix(6);
  std::int64_t first = 0, last = 0, length = 0;
  if (!ReadNumber(range, first) || !Take(range, '-') || !ReadNumber(range, last) || !Take(range, '/') ||
      !ReadNumber(range, length)) {
    return false;
  }
  while (!range.empty() && (range.front() == ' ' || range.front() == '\r' || range.front() == '\n')) range.remove_prefix(1);
  // With offset 500 and total 2000, "bytes 500-1999/2000" passes, while "bytes 500-999/2000" stops
  // early and fails. An unknown length, "*", already failed in ReadNumber.
  return range.empty() && first == offset && length == total && last == total - 1;
}

}  // namespace ravkit::updater
