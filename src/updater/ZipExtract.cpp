#include "updater/ZipExtract.h"

#include <windows.h>

#include <unzip.h>

#include <vector>

#include "common/Gbk.h"
#include "install/FileNameRules.h"
#include "install/ZipEntryPath.h"
#include "platform/Win32Handles.h"
#include "updater/ZipLimits.h"

namespace ravkit::updater {
namespace {

constexpr unsigned long kUtf8NameFlag = 0x800;
constexpr unsigned long kEncryptedFlag = 0x1;

void CloseUnzip(unzFile archive) { ::unzClose(archive); }
using UnzipHandle = UniqueHandle<unzFile, CloseUnzip>;

// Entry names flagged as UTF-8 are turned into the ANSI code page the "A" functions take.
bool AnsiName(const char* name, bool utf8, std::string& out) {
  if (!utf8) {
    out = name;
    return true;
  }
  const int wideLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), wideLength);
  BOOL lossy = FALSE;
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, &lossy);
  if (length <= 0) return false;
  std::vector<char> ansi(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), length, nullptr, &lossy);
  if (lossy) return false;  // a name the code page cannot hold would be written as another name
  out = ansi.data();
  return true;
}

// The last "\" that is not the trail byte of a double-byte character.
std::size_t LastSeparator(const std::string& path) {
  std::size_t last = std::string::npos;
  gbk::ForEachChar(path, [&](std::size_t j, std::size_t n) {
    if (n == 1 && path[j] == '\\') last = j;
  });
  return last;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Creates folder\a, folder\a\b, ... for the components of a relative path.
bool CreateFolders(const std::string& folder, const std::string& relative) {
  std::size_t i = 0;
  for (;;) {
    // Find the next "\" that is not the trail byte of a double-byte character.
    std::size_t next = std::string::npos;
    for (std::size_t j = i; j < relative.size(); j += gbk::CharLength(relative, j)) {
      if (relative[j] == '\\' && gbk::CharLength(relative, j) == 1) {
        next = j;
        break;
      }
    }
    const std::string path = folder + "\\" + relative.substr(0, next);
    if (!IsFolder(path) && !::CreateDirectoryA(path.c_str(), nullptr)) return false;
    if (next == std::string::npos) return true;
    i = next + 1;
  }
}

// Whether every component of relative that already exists under folder is there under the very
// name given: where the file system makes 8.3 names, a later entry "LONGNA~1.DAT" would otherwise
// be written over an earlier "longname.dat".
bool NamedAsWritten(const std::string& folder, const std::string& relative) {
  std::string path = folder;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = std::string::npos;
    gbk::ForEachChar(std::string_view(relative).substr(start), [&](std::size_t i, std::size_t n) {
      if (end == std::string::npos && n == 1 && relative[start + i] == '\\') end = start + i;
    });
    const std::string component = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
    path += "\\" + component;
    WIN32_FIND_DATAA found{};
    FindHandle find(::FindFirstFileA(path.c_str(), &found));
    if (!find) return true;  // nothing there yet, so nothing further down either
    if (!install::SameComponent(found.cFileName, component)) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

bool WriteEntry(unzFile zip, const std::string& path, std::uint64_t declaredSize) {
  if (::unzOpenCurrentFile(zip) != UNZ_OK) return false;
  FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  bool ok = file.Valid();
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
    DWORD written = 0;
    ok = ::WriteFile(file, buffer.data(), static_cast<DWORD>(got), &written, nullptr) && written == static_cast<DWORD>(got);
  }
  // On the disk before it is placed: the place is taken by a rename, which is written through at
  // once, and a file whose data still waited in the system's cache would then stand there empty
  // after a power cut, with nothing left to undo it.
  ok = ok && ::FlushFileBuffers(file);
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

// minizip reads the archive through these: from the handle the caller opened and checked, never
// from a second opening of the path, which another writer could have changed in between.
voidpf ZCALLBACK OpenGiven(voidpf opaque, const void*, int) { return opaque; }
uLong ZCALLBACK ReadGiven(voidpf, voidpf stream, void* buffer, uLong size) {
  DWORD got = 0;
  return ::ReadFile(static_cast<HANDLE>(stream), buffer, size, &got, nullptr) ? got : 0;
}
uLong ZCALLBACK WriteNothing(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK TellGiven(voidpf, voidpf stream) {
  LARGE_INTEGER zero{}, at{};
  if (!::SetFilePointerEx(static_cast<HANDLE>(stream), zero, &at, FILE_CURRENT)) return static_cast<ZPOS64_T>(-1);
  return static_cast<ZPOS64_T>(at.QuadPart);
}
long ZCALLBACK SeekGiven(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  const DWORD method = origin == ZLIB_FILEFUNC_SEEK_CUR ? FILE_CURRENT
                       : origin == ZLIB_FILEFUNC_SEEK_END ? FILE_END
                                                           : FILE_BEGIN;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(static_cast<HANDLE>(stream), distance, nullptr, method) ? 0 : -1;
}
int ZCALLBACK CloseNothing(voidpf, voidpf) { return 0; }  // the caller owns the handle
int ZCALLBACK NoError(voidpf, voidpf) { return 0; }

}  // namespace

bool ExtractZipArchive(void* archiveFile, const std::string& folder, std::uint64_t maxDownloadBytes) {
  zlib_filefunc64_def io{OpenGiven, ReadGiven, WriteNothing, TellGiven, SeekGiven, CloseNothing, NoError, archiveFile};
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(archiveFile, start, nullptr, FILE_BEGIN)) return false;
  UnzipHandle zip(::unzOpen2_64("archive", &io));
  if (!zip) return false;

  LARGE_INTEGER archiveSize{};
  std::vector<ZipEntrySizes> declared;
  if (!::GetFileSizeEx(archiveFile, &archiveSize) || !DeclaredSizes(zip, declared)) return false;
  if (CheckArchiveEntries(declared, static_cast<std::uint64_t>(archiveSize.QuadPart), maxDownloadBytes) !=
      ArchiveFit::Fits) {
    return false;
  }

  int step = ::unzGoToFirstFile(zip);
  while (step == UNZ_OK) {
    unz_file_info64 info{};
    char name[1024] = {};
    if (::unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.size_filename >= sizeof name) return false;
    if (info.flag & kEncryptedFlag) return false;

    std::string ansiName;
    if (!AnsiName(name, (info.flag & kUtf8NameFlag) != 0, ansiName)) return false;
    const std::optional<install::ZipEntryTarget> target = install::SafeZipEntryPath(ansiName);
    if (!target) return false;

    if (!NamedAsWritten(folder, target->relativePath)) return false;
    if (target->isFolder) {
      if (!CreateFolders(folder, target->relativePath)) return false;
    } else {
      const std::size_t cut = LastSeparator(target->relativePath);
      if (cut != std::string::npos && !CreateFolders(folder, target->relativePath.substr(0, cut))) return false;
      if (!WriteEntry(zip, folder + "\\" + target->relativePath, info.uncompressed_size)) return false;
    }
    step = ::unzGoToNextFile(zip);
  }
  return step == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace ravkit::updater
