// The strict conversions of the update check, done natively by iconv: UTF-8 to GBK and GBK to
// wide text that comes back as the same bytes, each refusing an invalid sequence and a character without an exact
// form, as the system's conversions do with the flags the program passes.
#pragma once

#include <iconv.h>

#include <cstring>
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

// GBK text as wide text (wchar_t, as the host holds it), only when it comes back as the same bytes.
inline std::optional<std::wstring> WideFromGbk(std::string_view gbk) {
  const std::optional<std::string> bytes = Iconv(gbk, "WCHAR_T", "CP936");
  if (!bytes || bytes->size() % sizeof(wchar_t) != 0) return std::nullopt;
  std::wstring wide(bytes->size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes->data(), bytes->size());
  if (Iconv(*bytes, "CP936", "WCHAR_T") != std::optional<std::string>(std::string(gbk))) return std::nullopt;
  return wide;
}

class IconvConversions final : public update::TextConversions {
 public:
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) const override { return Iconv(utf8, "CP936", "UTF-8"); }
  std::optional<std::wstring> GbkToWide(std::string_view gbk) const override { return WideFromGbk(gbk); }
};

// UTF-8 text written as a u8 literal, as the bytes a document or a server carries.
inline std::string U8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

}  // namespace ravkit::fakes
