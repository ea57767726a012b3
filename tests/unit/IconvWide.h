// GBK to and from wide text natively, strictly, by iconv: what the Updater and the install get
// from the system on Windows (code page 936 with MB_ERR_INVALID_CHARS, and back without a best
// fit), for the portable code that takes the conversion from outside.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "IconvConversions.h"
#include "common/WideUtf8.h"
#include "install/GbkDecoder.h"

namespace ravkit::fakes {

// WideFromGbk (IconvConversions.h) reads GBK strictly; this is the way back.
inline std::optional<std::string> GbkFromWide(std::wstring_view wide) { return Iconv(Utf8FromWide(wide), "CP936", "UTF-8"); }

class IconvGbk final : public install::GbkDecoder {
 public:
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override { return fakes::WideFromGbk(gbk); }
};

// The GBK bytes of a wide text known to have them.
inline std::string Gbk(std::wstring_view wide) { return GbkFromWide(wide).value(); }

}  // namespace ravkit::fakes
