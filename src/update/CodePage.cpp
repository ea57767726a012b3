#include "update/CodePage.h"

#include <windows.h>

#include <cstring>

#include "platform/ApiBindingTable.h"

namespace ravkit::update {

std::string MultiByteToWide(std::string_view text, unsigned codePage) {
  // The system reads up to the terminating zero (length -1), so the text is given one.
  const std::string source(text);
  const auto needed = static_cast<int>(platform::CallApi(platform::Api::MultiByteToWideChar, codePage, 0,
                                                         source.c_str(), -1, nullptr, 0));
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  const auto written = static_cast<int>(platform::CallApi(platform::Api::MultiByteToWideChar, codePage, 0,
                                                          source.c_str(), -1, wide.data(), needed));
  if (written <= 0) return {};
  return std::string(reinterpret_cast<const char*>(wide.data()), static_cast<std::size_t>(written) * sizeof(wchar_t));
}

std::string WideToMultiByte(std::string_view wide, unsigned codePage) {
  // c_str() adds the terminating zero that the system reads up to.
  std::wstring source(wide.size() / sizeof(wchar_t), L'\0');
  std::memcpy(source.data(), wide.data(), source.size() * sizeof(wchar_t));
  const auto needed = static_cast<int>(platform::CallApi(platform::Api::WideCharToMultiByte, codePage, 0,
                                                         source.c_str(), -1, nullptr, 0, nullptr, nullptr));
  if (needed <= 0) return {};
  std::string text(static_cast<std::size_t>(needed), '\0');
  const auto written = static_cast<int>(platform::CallApi(platform::Api::WideCharToMultiByte, codePage, 0,
                                                          source.c_str(), -1, text.data(), needed, nullptr, nullptr));
  if (written <= 0) return {};
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return WideToMultiByte(MultiByteToWide(utf8, kCodePageUtf8), kCodePageGbk);
}

}  // namespace ravkit::update
