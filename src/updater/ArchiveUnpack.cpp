#include "updater/ArchiveUnpack.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "install/ZipEntryPath.h"
#include "updater/ZipLimits.h"

namespace ravkit::updater {
namespace {

constexpr unsigned long kEncryptedFlag = 0x1;
constexpr std::size_t kMaxNameBytes = 1024;

// Where minizip reads: the archive and its own position in it.
struct Cursor {
  ArchiveBytes* bytes;
  std::uint64_t at = 0;
};

voidpf ZCALLBACK OpenGiven(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadAtCursor(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* cursor = static_cast<Cursor*>(stream);
  const std::size_t got = cursor->bytes->ReadAt(cursor->at, buffer, size);
  cursor->at += got;
  return static_cast<uLong>(got);
}
uLong ZCALLBACK WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellCursor(voidpf, voidpf stream) { return static_cast<Cursor*>(stream)->at; }
long ZCALLBACK SeekCursor(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* cursor = static_cast<Cursor*>(stream);
  const std::uint64_t from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? cursor->at
                             : origin == ZLIB_FILEFUNC_SEEK_END ? cursor->bytes->Size()
                                                                : 0;
  if (offset > UINT64_MAX - from) return -1;
  cursor->at = from + offset;  // past the end reads nothing, as a file does
  return 0;
}
int ZCALLBACK CloseNothing(voidpf, voidpf) { return 0; }  // the caller owns the bytes
int ZCALLBACK NoError(voidpf, voidpf) { return 0; }

class OpenArchive {
 public:
  explicit OpenArchive(Cursor& cursor) {
    zlib_filefunc64_def io{OpenGiven, ReadAtCursor, WriteNothing, TellCursor, SeekCursor, CloseNothing, NoError, &cursor};
    zip_ = ::unzOpen2_64("archive", &io);
  }
  ~OpenArchive() {
    if (zip_) ::unzClose(zip_);
  }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;
  unzFile get() const { return zip_; }

 private:
  unzFile zip_ = nullptr;
};

bool WriteEntry(unzFile zip, UnpackFolder& folder, const std::wstring& relative, std::uint64_t declaredSize) {
  if (::unzOpenCurrentFile(zip) != UNZ_OK) return false;
  bool ok = folder.Begin(relative);
  EntryBudget budget(declaredSize);
  std::vector<char> buffer(1 << 20);
  while (ok) {
    const int got = ::unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!budget.Take(static_cast<std::uint64_t>(got))) {
      ok = false;  // inflates past its declared size: stopped here, not at the disk's end
      break;
    }
    ok = folder.Write(buffer.data(), static_cast<std::size_t>(got));
  }
  ok = folder.Finish() && ok;
  // Closing the entry checks its CRC against what was read, but only when the declared size was
  // read: an entry that ended short of it is not whole.
  const bool checked = ::unzCloseCurrentFile(zip) == UNZ_OK;
  return ok && checked && budget.Whole();
}

// The sizes every entry declares, from the central directory, before anything is written.
bool DeclaredSizes(unzFile zip, std::vector<ZipEntrySizes>& entries) {
  unz_global_info64 global{};
  if (::unzGetGlobalInfo64(zip, &global) != UNZ_OK) return false;
  if (global.number_entry > kMaxZipEntries) {
    entries.resize(kMaxZipEntries + 1);  // too many: not worth walking
    return true;
  }
  int step = ::unzGoToFirstFile(zip);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    if (::unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // Opening an entry reads its local header, which says where its data starts; closing it
    // before reading checks nothing and changes nothing.
    if (::unzOpenCurrentFile(zip) != UNZ_OK) return false;
    const ZPOS64_T dataAt = ::unzGetCurrentFileZStreamPos64(zip);
    (void)::unzCloseCurrentFile(zip);
    entries.push_back({info.compressed_size, info.uncompressed_size, dataAt});
    if (entries.size() > kMaxZipEntries) return true;
    step = ::unzGoToNextFile(zip);
  }
  return step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace

std::size_t ArchiveInMemory::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
  if (offset >= size_) return 0;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  std::memcpy(buffer, data_ + offset, n);
  return n;
}

bool UnpackArchive(ArchiveBytes& archive, UnpackFolder& folder, std::uint64_t maxDownloadBytes) {
  Cursor cursor{&archive};
  OpenArchive opened(cursor);
  const unzFile zip = opened.get();
  if (!zip) return false;

  std::vector<ZipEntrySizes> declared;
  if (!DeclaredSizes(zip, declared)) return false;
  if (CheckArchiveEntries(declared, archive.Size(), maxDownloadBytes) != ArchiveFit::Fits) return false;

  int step = ::unzGoToFirstFile(zip);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    char name[kMaxNameBytes] = {};
    if (::unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name) return false;
    if (info.flag & kEncryptedFlag) return false;

    // The name's bytes as stored, all of them: a zero among them is refused with the name, not
    // taken for its end.
    const std::optional<std::wstring> entryName = install::ZipEntryName(
        std::string_view(name, info.size_filename), (info.flag & install::kZipUtf8NameFlag) != 0, folder);
    if (!entryName) return false;
    const std::optional<install::ZipEntryTarget> target = install::SafeZipEntryPath(*entryName);
    if (!target) return false;

    if (!folder.NamedAsWritten(target->relativePath)) return false;
    if (target->isFolder) {
      if (!folder.CreateFolders(target->relativePath)) return false;
    } else {
      const std::size_t cut = target->relativePath.rfind(L'\\');
      if (cut != std::wstring::npos && !folder.CreateFolders(target->relativePath.substr(0, cut))) return false;
      if (!WriteEntry(zip, folder, target->relativePath, info.uncompressed_size)) return false;
    }
    step = ::unzGoToNextFile(zip);
  }
  return step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace ravkit::updater
