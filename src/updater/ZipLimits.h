// What an archive may ask of the disk before anything of it is written, and of each entry while it
// is written: the Updater unpacks only archives the publisher signed, yet a mistake in one (or a
// compressed bomb) must not fill the user's disk. Portable.
#pragma once

#include <cstdint>
#include <vector>

namespace ravkit::updater {

inline constexpr std::uint64_t kMaxZipEntries = 65535;
// All entries together may declare at most this many times the largest download.
inline constexpr std::uint64_t kUnpackedPerDownloaded = 4;

// One entry as the archive's central directory declares it.
struct ZipEntrySizes {
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint64_t dataOffset = 0;
};

enum class ArchiveFit { Fits, TooManyEntries, TooLargeInAll, EntryBeyondArchive };

// Whether the declared entries may be unpacked: at most kMaxZipEntries entries, at most
// kUnpackedPerDownloaded x maxDownloadBytes declared in all, and every entry's data within the
// archive's bytes (its compressed data starts before the end and ends by it).
ArchiveFit CheckArchiveEntries(const std::vector<ZipEntrySizes>& entries, std::uint64_t archiveBytes,
                               std::uint64_t maxDownloadBytes);

// The bytes one entry writes, held against what it declared: an entry that inflates past its
// declared size is stopped at the first byte beyond it, and one that ends short of it is not whole
// (minizip checks an entry's CRC only when exactly the declared size was read).
class EntryBudget {
 public:
  explicit EntryBudget(std::uint64_t declared) : declared_(declared) {}
  // False, and nothing is counted, when these bytes would pass the declared size.
  bool Take(std::uint64_t bytes) {
    if (bytes > declared_ - written_) return false;
    written_ += bytes;
    return true;
  }
  bool Whole() const { return written_ == declared_; }

 private:
  std::uint64_t declared_;
  std::uint64_t written_ = 0;
};

}  // namespace ravkit::updater
