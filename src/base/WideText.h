// Ravkit's texts where they meet Windows: GBK inside, UTF-16 from code page 936 for the wide
// functions (platform/WideText.h), converted through the binding table's MultiByteToWideChar row,
// as every code-page conversion of the program is. Windows only.
#pragma once

#include <string>
#include <string_view>

#include "platform/WideText.h"

namespace ravkit::base {

int BoundNarrowToWide(unsigned codePage, unsigned long flags, const char* narrow, int narrowLength, wchar_t* wide,
                      int wideSize);

inline std::wstring Wide(std::string_view gbk) { return platform::WideFromGbk(gbk, BoundNarrowToWide); }

// A GBK text as a wide argument: `WideText(text)` lives until the end of the full expression.
class WideText : public platform::WideText {
 public:
  explicit WideText(std::string_view gbk) : platform::WideText(gbk, BoundNarrowToWide) {}
};

}  // namespace ravkit::base
