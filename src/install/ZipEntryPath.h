// Which ZIP entry names may be written under the unpack folder. A name that is absolute, starts
// with a drive letter, holds a colon or has a ".." component is refused, so nothing from the
// archive can land outside the unpack folder; so is one with a device name (CON, NUL, COM1, ...,
// with or without extension) or a component ending in a dot or a space. Both "/" and "\"
// separate components.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::install {

struct ZipEntryTarget {
  std::string relativePath;  // components joined by "\", never empty
  bool isFolder = false;     // the name ended with a separator
};

// name is in the ANSI code page (GBK, common/Gbk.h): the trail byte 0x5C of a character is not a
// separator.
std::optional<ZipEntryTarget> SafeZipEntryPath(std::string_view name);

}  // namespace ravkit::install
