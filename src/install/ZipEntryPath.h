// Which ZIP entry names may be written under the unpack folder, and how a stored name is read. A
// name that is absolute, starts with a drive letter, holds a colon or has a ".." component is
// refused, so nothing from the archive can land outside the unpack folder; so is one with a device
// name (CON, NUL, COM1, ..., with or without extension) or a component ending in a dot or a space.
// Both "/" and "\" separate components. Portable; names are wide.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/GbkDecoder.h"

namespace ravkit::install {

// The general purpose flag bit that marks an entry's name as UTF-8.
inline constexpr unsigned long kZipUtf8NameFlag = 0x800;

// The name an entry's stored bytes hold: UTF-8 where the archive marks the entry so (markedUtf8,
// the flag above), otherwise code page 936, whatever the system's code page. None when the bytes
// are not valid in that encoding: such a name is refused like any other bad name, never guessed.
std::optional<std::wstring> ZipEntryName(std::string_view stored, bool markedUtf8, const GbkDecoder& gbk);

struct ZipEntryTarget {
  std::wstring relativePath;  // components joined by "\", never empty
  bool isFolder = false;      // the name ended with a separator
};

std::optional<ZipEntryTarget> SafeZipEntryPath(std::wstring_view name);

}  // namespace ravkit::install
