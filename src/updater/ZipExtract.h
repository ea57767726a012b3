// Unpacks a ZIP archive into a folder with minizip's unzip reader. Entries whose names could
// reach outside the folder are never written: such an archive, like one that cannot be opened
// or read to its end with matching checksums, fails as a whole. So does one that asks too much of
// the disk (updater/ZipLimits.h): that is decided before anything is written.
#pragma once

#include <cstdint>
#include <string>

namespace ravkit::updater {

// True only when every entry was written completely under folder.
// The archive is read through archiveFile, an open Win32 file handle the caller keeps.
// maxDownloadBytes is the largest download the Updater takes; the archive's entries may declare
// a few times that in all.
bool ExtractZipArchive(void* archiveFile, const std::string& folder, std::uint64_t maxDownloadBytes);

}  // namespace ravkit::updater
