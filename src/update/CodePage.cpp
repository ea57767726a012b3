/*
 * Converts between UTF-8, code page 936 and UTF-16, giving nothing rather than an approximate
 * result. Utf8ToGbk goes through UTF-16 with both strict helpers; GbkToWide converts once and then
 * back again to prove that the bytes survive. Each helper calls the system twice, first for the
 * size and then for the text.
 */
#include "update/CodePage.h"

#include <windows.h>

#include <cstdint>
#include <optional>

#include "base/ApiBindingTable.h"

namespace ravkit::update {

namespace {

constexpr uint32_t kErrInvalidChars = 0x08;   // MB_ERR_INVALID_CHARS
constexpr uint32_t kNoBestFitChars = 0x400;   // WC_NO_BEST_FIT_CHARS

// `text` to UTF-16, refusing any byte sequence that is no character of `codePage`. Lengths are
// given, so a zero byte inside is converted like any other and nothing ends early.
std::optional<std::wstring> ToWideStrict(std::string_view text, unsigned codePage) {
  // The system call fails on a length of 0, so empty text is answered here and does not count as a
  // refusal.
  if (text.empty()) return std::wstring();
  const auto length = static_cast<int>(text.size());
  const auto needed = static_cast<int>(base::CallApi(base::Api::MultiByteToWideChar, codePage,
                                                         kErrInvalidChars, text.data(), length, nullptr, 0));
  // With the strict flag an invalid sequence makes the call return 0, which cannot be mistaken for
  // empty text here.
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  const auto written = static_cast<int>(base::CallApi(base::Api::MultiByteToWideChar, codePage,
                                                          kErrInvalidChars, text.data(), length, wide.data(), needed));
  if (written != needed) return std::nullopt;
  return wide;
}

// UTF-16 to code page 936, refusing a character that would need a best fit or the default one.
std::optional<std::string> ToGbkExact(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const auto length = static_cast<int>(wide.size());
  int usedDefault = 0;
  const auto needed = static_cast<int>(base::CallApi(base::Api::WideCharToMultiByte, kCodePageGbk,
                                                         kNoBestFitChars, wide.data(), length, nullptr, 0, nullptr,
                                                         &usedDefault));
  // The sizing call already reports a character with no exact form, so such text is refused before
  // a buffer is made.
  if (needed <= 0 || usedDefault != 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(needed), '\0');
  const auto written = static_cast<int>(base::CallApi(base::Api::WideCharToMultiByte, kCodePageGbk,
                                                          kNoBestFitChars, wide.data(), length, text.data(), needed,
                                                          nullptr, &usedDefault));
  if (written != needed || usedDefault != 0) return std::nullopt;
  return text;
}

class StrictSystemConversions final : public TextConversions {
 public:
  std::optional<std::string> Utf8ToGbk(std::string_view utf8) const override {
    const std::optional<std::wstring> wide = ToWideStrict(utf8, kCodePageUtf8);
    return wide ? ToGbkExact(*wide) : std::nullopt;
  }
  std::optional<std::wstring> GbkToWide(std::string_view gbk) const override {
    std::optional<std::wstring> wide = ToWideStrict(gbk, kCodePageGbk);
    // Strict decoding alone is not enough: two byte sequences may decode to the same character,
    // and only the one that encoding gives back passes. The comparison also fails when ToGbkExact
    // returns nothing.
    if (!wide || ToGbkExact(*wide) != std::optional<std::string>(std::string(gbk))) return std::nullopt;
    return wide;
  }
};

}  // namespace

const TextConversions& SystemConversions() {
  static const StrictSystemConversions conversions;
  return conversions;
}

}  // namespace ravkit::update
