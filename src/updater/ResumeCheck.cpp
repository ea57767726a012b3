#include "updater/ResumeCheck.h"

#include <charconv>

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
  return range.empty() && first == offset && length == total && last == total - 1;
}

}  // namespace ravkit::updater
