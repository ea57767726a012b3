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

// A JSON string of wide text: every character beyond ASCII as its \u escape, so that the line
// reads the same whatever code page the reader takes it in.
inline std::string QuotedWide(std::wstring_view text) {
  std::string out = "\"";
  for (const wchar_t c : text) {
    if (c == L'\\' || c == L'"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += static_cast<char>(c);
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
