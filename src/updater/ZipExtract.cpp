#include "updater/ZipExtract.h"

#include <windows.h>

#include <vector>

#include "common/Gbk.h"
#include "install/FileNameRules.h"
#include "platform/Win32Handles.h"
#include "updater/ArchiveUnpack.h"

namespace ravkit::updater {
namespace {

class ArchiveFile final : public ArchiveBytes {
 public:
  explicit ArchiveFile(HANDLE file) : file_(file) {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size)) size_ = static_cast<std::uint64_t>(size.QuadPart);
  }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ::ReadFile(file_, buffer, static_cast<DWORD>(size), &got, &at) ? got : 0;
  }

 private:
  HANDLE file_;
  std::uint64_t size_ = 0;
};

bool IsFolder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The next "\" at or after from that is not the trail byte of a double-byte character.
std::size_t NextSeparator(const std::string& path, std::size_t from) {
  for (std::size_t j = from; j < path.size(); j += gbk::CharLength(path, j)) {
    if (path[j] == '\\' && gbk::CharLength(path, j) == 1) return j;
  }
  return std::string::npos;
}

class FolderOnDisk final : public UnpackFolder {
 public:
  explicit FolderOnDisk(std::string folder) : folder_(std::move(folder)) {}

  // The ANSI code page the "A" functions take.
  bool FromUtf8(const std::string& utf8, std::string& out) override {
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) return false;
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, wide.data(), wideLength);
    BOOL lossy = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, &lossy);
    if (length <= 0) return false;
    std::vector<char> ansi(static_cast<std::size_t>(length));
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), length, nullptr, &lossy);
    if (lossy) return false;
    out = ansi.data();
    return true;
  }

  // Where the file system makes 8.3 names, a later entry "LONGNA~1.DAT" would otherwise be
  // written over an earlier "longname.dat": the name found on the disk must be the one given.
  bool NamedAsWritten(const std::string& relative) override {
    std::string path = folder_;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = NextSeparator(relative, start);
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

  bool CreateFolders(const std::string& relative) override {
    std::size_t next = 0;
    for (;;) {
      next = NextSeparator(relative, next);
      const std::string path = folder_ + "\\" + relative.substr(0, next);
      if (!IsFolder(path) && !::CreateDirectoryA(path.c_str(), nullptr)) return false;
      if (next == std::string::npos) return true;
      ++next;
    }
  }

  bool Begin(const std::string& relative) override {
    file_.Reset(::CreateFileA((folder_ + "\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return file_.Valid();
  }

  bool Write(const char* data, std::size_t size) override {
    DWORD written = 0;
    return ::WriteFile(file_, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  }

  // On the disk before it is placed: the place is taken by a rename, which is written through at
  // once, and a file whose data still waited in the system's cache would then stand there empty
  // after a power cut, with nothing left to undo it.
  bool Finish() override {
    const bool flushed = file_.Valid() && ::FlushFileBuffers(file_);
    file_.Reset();
    return flushed;
  }

 private:
  std::string folder_;
  FileHandle file_;
};

}  // namespace

bool ExtractZipArchive(void* archiveFile, const std::string& folder, std::uint64_t maxDownloadBytes) {
  ArchiveFile archive(archiveFile);
  FolderOnDisk target(folder);
  return UnpackArchive(archive, target, maxDownloadBytes);
}

}  // namespace ravkit::updater
