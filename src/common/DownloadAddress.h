// The addresses an update archive may come from, one rule for the update check and the Updater:
// "http://" or "https://" (letters in either case) and something after it. Other schemes (file,
// ftp) would point the download at what no update server serves. Portable.
#pragma once

#include <cstddef>
#include <string_view>

namespace ravkit {

inline bool IsDownloadAddress(std::string_view url) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (url.size() <= scheme.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      const char c = url[i];
      same = same && (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == scheme[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace ravkit
