// Unpacks the downloaded archive into the Updater's unpack folder (updater/ArchiveUnpack.h says
// what is refused), reading it through the handle the caller opened and checked.
#pragma once

#include <cstdint>
#include <string>

namespace ravkit::updater {

// True only when every entry was written completely under folder.
// The archive is read through archiveFile, an open Win32 file handle the caller keeps, never
// through a second opening of the path, which another writer could have changed in between.
// maxDownloadBytes is the largest download the Updater takes; the archive's entries may declare
// a few times that in all.
bool ExtractZipArchive(void* archiveFile, const std::wstring& folder, std::uint64_t maxDownloadBytes);

}  // namespace ravkit::updater
