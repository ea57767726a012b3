// The strict conversions of the update check, done natively by iconv: UTF-8 to GBK and GBK
// through UTF-16 and back, each refusing an invalid sequence and a character without an exact
// form, as the system's conversions do with the flags the program passes.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

#include "update/TextConversions.h"

namespace ravkit::fakes {

inline std::optional<std::string> Iconv(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(text.size() * 4 + 8, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

class IconvConversions final : public update::TextConversions {
 public:
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) const override { return Iconv(utf8, "CP936", "UTF-8"); }
  std::optional<std::string> ThroughUtf16(std::string_view gbk) const override {
    const std::optional<std::string> wide = Iconv(gbk, "UTF-16LE", "CP936");
    return wide ? Iconv(*wide, "CP936", "UTF-16LE") : std::nullopt;
  }
};

// UTF-8 text written as a u8 literal, as the bytes a document or a server carries.
inline std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace ravkit::fakes
