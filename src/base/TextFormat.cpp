#include "base/TextFormat.h"

#include "common/Gbk.h"

namespace ravkit::base {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (gbk::CharLength(pattern, i) == 2) {
      // A double-byte character: its second byte may look like '%', so copy both together.
      out += pattern[i];
      out += pattern[++i];
      continue;
    }
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      if (next != values.end()) out += *next++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace ravkit::base
