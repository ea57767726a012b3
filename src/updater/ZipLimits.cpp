/*
 * Judges an archive by its declared sizes alone and reports the first limit found broken, in entry
 * order.
 */
#include "updater/ZipLimits.h"

namespace ravkit::updater {

ArchiveFit CheckArchiveEntries(const std::vector<ZipEntrySizes>& entries, std::uint64_t archiveBytes,
                               std::uint64_t maxDownloadBytes) {
  if (entries.size() > kMaxZipEntries) return ArchiveFit::TooManyEntries;
  const std::uint64_t maxUnpacked = maxDownloadBytes > UINT64_MAX / kUnpackedPerDownloaded
                                        ? UINT64_MAX
                                        : maxDownloadBytes * kUnpackedPerDownloaded;
  std::uint64_t total = 0;
  for (const ZipEntrySizes& entry : entries) {
    // total never exceeds maxUnpacked, so the subtraction cannot wrap: with a limit of 400 and 300
    // already taken, 101 more is refused and 100 passes.
    if (entry.uncompressed > maxUnpacked - total) return ArchiveFit::TooLargeInAll;
    total += entry.uncompressed;
    if (entry.dataOffset > archiveBytes || entry.compressed > archiveBytes - entry.dataOffset) {
      return ArchiveFit::EntryBeyondArchive;
    }
  }
  return ArchiveFit::Fits;
}

}  // namespace ravkit::updater
