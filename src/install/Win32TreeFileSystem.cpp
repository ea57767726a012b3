#include "install/Win32TreeFileSystem.h"

#include <windows.h>

#include "common/WideUtf8.h"
#include "install/InstallPaths.h"
#include "platform/Win32Handles.h"

namespace ravkit::install {
namespace {

std::vector<std::wstring> List(const std::wstring& pattern, bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  FindHandle find(::FindFirstFileW(pattern.c_str(), &found));
  if (!find) return names;
  do {
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isFolder == folders) names.emplace_back(found.cFileName);
  } while (::FindNextFileW(find, &found));
  return names;
}

}  // namespace

std::optional<std::wstring> WideFromGbkStrictly(std::string_view gbk, platform::NarrowToWide convert) {
  if (gbk.empty()) return std::wstring();
  const int length = static_cast<int>(gbk.size());
  const int needed = convert(platform::kTextCodePage, MB_ERR_INVALID_CHARS, gbk.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  const int written =
      convert(platform::kTextCodePage, MB_ERR_INVALID_CHARS, gbk.data(), length, wide.data(), needed);
  if (written != needed) return std::nullopt;
  return wide;
}

WaitEnd WaitOrCancel(void* const* handles, unsigned long count, unsigned long timeoutMs, void* cancel,
                    unsigned long* signalled) {
  HANDLE all[MAXIMUM_WAIT_OBJECTS];
  if (count >= MAXIMUM_WAIT_OBJECTS) count = MAXIMUM_WAIT_OBJECTS - 1;  // room for the cancel
  for (unsigned long i = 0; i < count; ++i) all[i] = handles[i];
  const DWORD total = cancel != nullptr ? count + 1 : count;
  if (cancel != nullptr) all[count] = cancel;
  // The cancel is looked at first: once it is raised, every later wait ends at once.
  if (cancel != nullptr && ::WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) return WaitEnd::Cancelled;
  const DWORD result = ::WaitForMultipleObjects(total, all, FALSE, timeoutMs);
  const bool objectSignalled = result - WAIT_OBJECT_0 < count;
  if (objectSignalled || result - WAIT_ABANDONED_0 < count) {
    if (signalled != nullptr) *signalled = objectSignalled ? result - WAIT_OBJECT_0 : result - WAIT_ABANDONED_0;
    return WaitEnd::Signalled;
  }
  if (cancel != nullptr && result == WAIT_OBJECT_0 + count) return WaitEnd::Cancelled;
  return WaitEnd::TimedOut;  // the time is up (or the wait failed)
}

std::vector<std::wstring> Win32TreeFileSystem::ListFiles(const std::wstring& pattern) { return List(pattern, false); }

std::vector<std::wstring> Win32TreeFileSystem::ListFolders(const std::wstring& pattern) { return List(pattern, true); }

void Win32TreeFileSystem::ConfineTo(const std::wstring& root) { root_ = LexicalPath(root); }

bool Win32TreeFileSystem::Confined(const std::wstring& path) const {
  if (root_.empty()) return true;
  const std::wstring full = LexicalPath(path);
  if (full.size() <= root_.size() || full.compare(0, root_.size(), root_) != 0 || full[root_.size()] != L'\\') {
    return false;
  }
  // Every folder below the root on the way to the entry.
  for (std::size_t end = full.find(L'\\', root_.size() + 1); end != std::wstring::npos; end = full.find(L'\\', end + 1)) {
    if (!IsOwnFolder(full.substr(0, end))) return false;
  }
  return true;
}

bool Win32TreeFileSystem::CreateFolder(const std::wstring& path) {
  return Confined(path) && ::CreateDirectoryW(path.c_str(), nullptr) != 0;
}

// A copy is on the disk before it counts as placed (see ZipExtract.cpp).
bool Win32TreeFileSystem::CopyFileOver(const std::wstring& from, const std::wstring& to) {
  if (!Confined(to) || !::CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  const FileHandle copy(::CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  return copy.Valid() && ::FlushFileBuffers(copy.Get());
}

bool Win32TreeFileSystem::FileExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Win32TreeFileSystem::FolderExists(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A search for the exact path finds the entry by its long name or its short 8.3 name alike, and
// reports the long one.
std::optional<std::wstring> Win32TreeFileSystem::NameOnDisk(const std::wstring& path) {
  WIN32_FIND_DATAW found{};
  FindHandle find(::FindFirstFileW(path.c_str(), &found));
  if (!find) return std::nullopt;
  return std::wstring(found.cFileName);
}

bool Win32TreeFileSystem::IsLink(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool Win32TreeFileSystem::MoveFileOver(const std::wstring& from, const std::wstring& to) {
  constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!Confined(from) || !Confined(to)) return false;
  if (::MoveFileExW(from.c_str(), to.c_str(), kReplace)) return true;
  if (asideFolder_.empty() || !FileExists(to)) return false;
  // A running program's image cannot be deleted, so it cannot be replaced; it can be renamed. Into
  // a folder of its own only, held from its check until the image lies in it: never through a
  // link to another folder.
  (void)::CreateDirectoryW(asideFolder_.c_str(), nullptr);
  const HeldFolder asideHeld(asideFolder_);
  const std::wstring aside = asideFolder_ + L"\\" + WideDecimal(::GetCurrentProcessId()) + L"-" +
                             WideDecimal(++asideCount_) + L".old";
  if (!asideHeld.Own() || !Confined(aside)) return false;
  if (!::MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
  if (::MoveFileExW(from.c_str(), to.c_str(), kReplace)) return true;
  (void)::MoveFileExW(aside.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);  // put it back as it was
  return false;
}

bool Win32TreeFileSystem::RemoveFile(const std::wstring& path) {
  if (!Confined(path)) return false;
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return ::DeleteFileW(path.c_str()) != 0;
}

bool Win32TreeFileSystem::RemoveFolder(const std::wstring& path) {
  return Confined(path) && ::RemoveDirectoryW(path.c_str()) != 0;
}

bool Win32TreeFileSystem::RemoveTree(const std::wstring& path) {
  if (!Confined(path)) return false;
  const bool emptied = EmptyFolder(path);
  return ::RemoveDirectoryW(path.c_str()) != 0 && emptied;
}

bool Win32TreeFileSystem::AppendLine(const std::wstring& path, const std::string& line) {
  if (!Confined(path)) return false;
  FileHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (!file.Valid()) return false;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  return ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && ::FlushFileBuffers(file);
}

std::vector<std::string> Win32TreeFileSystem::ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return lines;
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool IsOwnFolder(const std::wstring& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

HeldFolder::HeldFolder(const std::wstring& folder)
    : held_(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {
  BY_HANDLE_FILE_INFORMATION opened{};
  own_ = held_.Valid() && ::GetFileInformationByHandle(held_.Get(), &opened) &&
         (opened.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         IsOwnFolder(folder);
}

bool EmptyFolder(const std::wstring& folder) {
  const HeldFolder held(folder);
  if (!held.Opened()) return ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;  // nothing there
  if (!held.Own()) return false;  // a link: what lies behind it is none of ours, and nothing of it is deleted
  WIN32_FIND_DATAW found{};
  FindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
  if (!find) return true;
  bool ok = true;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A read-only entry is made writable to be deleted; a link's attributes would be its target's,
    // so a link is removed as it is.
    if (!link && (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or link is removed itself (RemoveDirectory takes the link, never its target);
      // a folder is emptied first, and checked again as it is opened.
      if (!link) ok = EmptyFolder(path) && ok;
      ok = ::RemoveDirectoryW(path.c_str()) && ok;
    } else {
      // DeleteFile removes a link, not what it names.
      ok = ::DeleteFileW(path.c_str()) && ok;
    }
  } while (::FindNextFileW(find, &found));
  return ok;
}

}  // namespace ravkit::install
