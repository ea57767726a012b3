// The output of the check programs that run Ravkit's own code under Wine (platform_check.exe,
// game_check.exe): one JSON object per line on standard output, written straight to the handle so
// that nothing is lost when the program ends through ExitProcess.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace checks {

// A JSON string of the bytes as they are; quotes, backslashes and control characters escaped.
inline std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

inline void PrintLine(const std::string& json) {
  const std::string line = json + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace checks
