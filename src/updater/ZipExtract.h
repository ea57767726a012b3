// Unpacks a ZIP archive into a folder with minizip's unzip reader. Entries whose names could
// reach outside the folder are never written: such an archive, like one that cannot be opened
// or read to its end with matching checksums, fails as a whole.
#pragma once

#include <string>

namespace ravkit::updater {

// True only when every entry was written completely under folder.
// The archive is read through archiveFile, an open Win32 file handle the caller keeps.
bool ExtractZipArchive(void* archiveFile, const std::string& folder);

}  // namespace ravkit::updater
