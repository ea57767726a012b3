// Which ZIP entry names may be written under the unpack folder. A name that is absolute, starts
// with a drive letter, holds a colon or has a ".." component is refused, so nothing from the
// archive can land outside the unpack folder. Both "/" and "\" separate components.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::updater {

struct ZipEntryTarget {
  std::string relativePath;  // components joined by "\", never empty
  bool isFolder = false;     // the name ended with a separator
};

// name is in the ANSI code page (GBK): a byte >= 0x80 takes the next byte with it, so a trail
// byte 0x5C is not a separator.
std::optional<ZipEntryTarget> SafeZipEntryPath(std::string_view name);

}  // namespace ravkit::updater
