// The probe's output: one JSON object per line, pure ASCII (other characters as \u escapes).
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace probe {

inline std::string Escape(const std::wstring& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'"') out += "\\\"";
    else if (c == L'\\') out += "\\\\";
    else if (c == L'\n') out += "\\n";
    else if (c == L'\r') out += "\\r";
    else if (c == L'\t') out += "\\t";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else {
      // An escape is six characters and the terminator, so eight bytes are enough; the mask keeps
      // it to four hex digits.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c) & 0xFFFF);
      out += buf;
    }
  }
  return out + "\"";
}

// Widens char by char without decoding, so it suits ASCII only.
inline std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// One JSON object, built field by field in order.
class Json {
 public:
  // The other field methods end here. The value must already be valid JSON and the key is not
  // escaped; a repeated key is simply written twice.
  Json& Raw(const char* key, const std::string& raw) {
    body_ += body_.empty() ? "" : ", ";
    body_ += "\"";
    body_ += key;
    body_ += "\": ";
    body_ += raw;
    return *this;
  }
  Json& Str(const char* key, const std::wstring& value) { return Raw(key, Escape(value)); }
  Json& Int(const char* key, long long value) { return Raw(key, std::to_string(value)); }
  Json& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
  Json& Null(const char* key) { return Raw(key, "null"); }
  // Written as left, top, width, height, not as the RECT's corners: {10, 20, 110, 70} becomes [10,
  // 20, 100, 50].
  Json& Rect(const char* key, const RECT& r) {
    return Raw(key, "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
                        std::to_string(r.right - r.left) + ", " + std::to_string(r.bottom - r.top) + "]");
  }
  Json& Strings(const char* key, const std::vector<std::wstring>& values) {
    std::string raw = "[";
    for (std::size_t i = 0; i < values.size(); ++i) raw += (i ? ", " : "") + Escape(values[i]);
    return Raw(key, raw + "]");
  }
  std::string Text() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

// The line goes straight to the output handle in one write, with no C runtime buffer to hold it
// back, so a reader can follow a command that is still running.
inline void Emit(const Json& json) {
  const std::string line = json.Text() + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Returns the exit code, so a command can end with `return Fail(...)`: 1 here, 2 from Usage.
inline int Fail(const char* error, const std::wstring& detail = L"") {
  Emit(Json().Str("error", Widen(error)).Str("detail", detail));
  return 1;
}

inline int Usage(const std::wstring& detail) {
  Emit(Json().Str("error", L"usage").Str("detail", detail));
  return 2;
}

}  // namespace probe
