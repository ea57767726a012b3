#include "updater/ZipExtract.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "install/FileNameRules.h"
#include "install/Win32TreeFileSystem.h"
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

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

class FolderOnDisk final : public UnpackFolder {
 public:
  explicit FolderOnDisk(std::wstring folder) : folder_(std::move(folder)) {}

  // An entry name the archive does not mark as UTF-8: code page 936, never the system's.
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override {
    return install::WideFromGbkStrictly(gbk);
  }

  // Where the file system makes 8.3 names, a later entry "LONGNA~1.DAT" would otherwise be
  // written over an earlier "longname.dat": the name found on the disk must be the one given.
  bool NamedAsWritten(const std::wstring& relative) override {
    std::wstring path = folder_;
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = relative.find(L'\\', start);
      const std::wstring component =
          relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      path += L"\\" + component;
      WIN32_FIND_DATAW found{};
      FindHandle find(::FindFirstFileW(path.c_str(), &found));
      if (!find) return true;  // nothing there yet, so nothing further down either
      if (!install::SameComponent(found.cFileName, component)) return false;
      if (end == std::wstring::npos) return true;
      start = end + 1;
    }
  }

  bool CreateFolders(const std::wstring& relative) override {
    std::size_t next = 0;
    for (;;) {
      next = relative.find(L'\\', next);
      const std::wstring path = folder_ + L"\\" + relative.substr(0, next);
      if (!IsFolder(path) && !::CreateDirectoryW(path.c_str(), nullptr)) return false;
      if (next == std::wstring::npos) return true;
      ++next;
    }
  }

  bool Begin(const std::wstring& relative) override {
    file_.Reset(::CreateFileW((folder_ + L"\\" + relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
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
  std::wstring folder_;
  FileHandle file_;
};

}  // namespace

bool ExtractZipArchive(void* archiveFile, const std::wstring& folder, std::uint64_t maxDownloadBytes) {
  ArchiveFile archive(archiveFile);
  FolderOnDisk target(folder);
  return UnpackArchive(archive, target, maxDownloadBytes);
}

}  // namespace ravkit::updater
