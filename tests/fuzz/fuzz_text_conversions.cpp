// The portable text conversions at the edge with Windows, any bytes, each against iconv (glibc's
// own converters) as the oracle:
//  - the bytes as UTF-8: read into wide text exactly when iconv reads them, into the same text,
//    and that text written back is the same bytes;
//  - the bytes as UTF-16 units (little-endian pairs, as a wide text of Windows holds them, lone
//    surrogates and all): written as UTF-8 as iconv writes them, a lone surrogate as U+FFFD, and
//    read back as iconv reads what was written;
//  - the bytes as GBK (code page 936): the byte scan every narrow text is cut by covers every
//    byte once, and splits a text that iconv reads strictly exactly where iconv's characters
//    begin, one character a piece;
//  - the first eight bytes as a number: its wide decimal digits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "CachedIconv.h"
#include "common/Gbk.h"
#include "common/WideUtf8.h"

namespace {

using ravkit::fuzz::WideFromGbk;

const ravkit::fuzz::Converter utf16ToUtf8("UTF-8", "UTF-16LE");

void CheckUtf8(std::string_view bytes) {
  const std::optional<std::wstring> wide = ravkit::WideFromUtf8(bytes);
  if (wide != ravkit::fuzz::WideFromUtf8(bytes)) __builtin_trap();
  if (wide && ravkit::Utf8FromWide(*wide) != bytes) __builtin_trap();
}

void CheckUtf16(std::string_view bytes) {
  std::wstring units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  // The same units with every surrogate that is not half of a pair made U+FFFD, as UTF-16LE bytes.
  std::string mended;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto unit = static_cast<std::uint32_t>(units[i]);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool paired = high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
    auto put = [&](std::uint32_t u) {
      mended += static_cast<char>(u & 0xFF);
      mended += static_cast<char>(u >> 8);
    };
    if (paired) {
      put(unit);
      put(static_cast<std::uint32_t>(units[++i]));
    } else {
      put(high || low ? 0xFFFD : unit);
    }
  }
  const std::string utf8 = ravkit::Utf8FromWide(units);
  if (utf16ToUtf8(mended) != std::optional<std::string>(utf8)) __builtin_trap();
  const std::optional<std::wstring> back = ravkit::WideFromUtf8(utf8);
  if (!back || back != ravkit::fuzz::WideFromUtf8(utf8)) __builtin_trap();
}

void CheckGbk(std::string_view bytes) {
  // The scan covers every byte once, in order, in characters of one or two bytes, two only for a
  // lead byte and a trail byte.
  std::size_t next = 0;
  bool inOrder = true;
  ravkit::gbk::ForEachChar(bytes, [&](std::size_t i, std::size_t n) {
    inOrder = inOrder && i == next && (n == 1 || n == 2);
    if (n == 2 && !(ravkit::gbk::IsLeadByte(static_cast<unsigned char>(bytes[i])) &&
                    ravkit::gbk::IsTrailByte(static_cast<unsigned char>(bytes[i + 1])))) {
      inOrder = false;
    }
    next = i + n;
  });
  if (!inOrder || next != bytes.size()) __builtin_trap();

  const std::optional<std::wstring> wide = WideFromGbk(bytes);
  if (!wide) return;
  // The scan's characters with a line end after each (ASCII, which no character of two bytes
  // holds) read as iconv's characters with a line end after each: a character cut in two would
  // not be read, two taken as one would lack the line end between them.
  std::string cut;
  ravkit::gbk::ForEachChar(bytes, [&](std::size_t i, std::size_t n) { cut.append(bytes.substr(i, n)) += '\n'; });
  std::wstring expected;
  for (const wchar_t c : *wide) (expected += c) += L'\n';
  if (WideFromGbk(cut) != expected) __builtin_trap();
}

void CheckDecimal(std::string_view bytes) {
  unsigned long long value = 0;
  std::memcpy(&value, bytes.data(), bytes.size() < sizeof value ? bytes.size() : sizeof value);
  if (ravkit::WideDecimal(value) != std::to_wstring(value)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckUtf8(bytes);
  CheckUtf16(bytes);
  CheckGbk(bytes);
  CheckDecimal(bytes);
  return 0;
}
