// Bytes in code page 936 (GBK), read as wide text, strictly: what an archive's entry names and an
// older install's journal hold when they are not UTF-8. Portable code has no table of GBK, so the
// reading comes in from outside: on Windows MultiByteToWideChar(936, MB_ERR_INVALID_CHARS), never
// the system's code page and never a best-fit guess (install/Win32TreeFileSystem.h); natively,
// in the tests, iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::install {

class GbkDecoder {
 public:
  // The wide text of `gbk`; none when a byte of it is no GBK character, or a lead byte lacks its
  // trail byte: a name read from such bytes would be another file's.
  virtual std::optional<std::wstring> WideFromGbk(std::string_view gbk) const = 0;

 protected:
  ~GbkDecoder() = default;
};

}  // namespace ravkit::install
