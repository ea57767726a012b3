#include "update/UpdaterImage.h"

#include <windows.h>

#include <string_view>

#include "base/Texts.h"
#include "install/InstallPaths.h"
#include "install/Win32TreeFileSystem.h"
#include "platform/Win32Handles.h"

namespace ravkit::update {

namespace {

std::string_view CarriedImage() {
  HRSRC resource = ::FindResourceW(nullptr, L"UPDATER_IMAGE", MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  if (resource == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, resource);
  const DWORD size = ::SizeofResource(nullptr, resource);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Whether the open file holds exactly these bytes, read from its start. One that cannot be read
// counts as different.
bool HoldsExactly(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return false;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || static_cast<unsigned long long>(size.QuadPart) != bytes.size()) return false;
  std::string content(bytes.size(), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(content.size() - done);
    if (!::ReadFile(file, content.data() + done, chunk, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return content == bytes;
}

// Open for reading, and shared with readers only: no program can write, replace or delete the
// file while this handle is open, and the system can still start it.
FileHandle OpenAgainstWriters(const std::wstring& path) {
  return FileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool HoldsExactly(const std::wstring& path, std::string_view bytes) {
  FileHandle file = OpenAgainstWriters(path);
  return file.Valid() && HoldsExactly(file.Get(), bytes);
}

bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  // Created or truncated, opened for exclusive writing.
  FileHandle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace

bool EnsureUpdaterFile(const std::wstring& programDirectory) {
  const std::wstring folder = install::UpdaterFolderOf(programDirectory);
  const std::wstring file = install::UpdaterFileOf(programDirectory);
  if (!Exists(folder)) (void)::CreateDirectoryW(folder.c_str(), nullptr);  // a failure shows when writing
  // A folder that is a link leads elsewhere: nothing is written through it, and so nothing started.
  if (Exists(folder) && !install::IsOwnFolder(folder)) return false;
  const std::string_view image = CarriedImage();
  if (image.empty()) return false;
  // The Updater that belongs to this program is the only one that runs: a file left by an older
  // version, or changed by anyone, is replaced, so that every fix of the Updater reaches every
  // install and an Updater that checks nothing is never started.
  if (HoldsExactly(file, image)) return true;
  // The new bytes go beside the file's place first and then take it, so that a write that fails
  // part-way (a full disk) never leaves half an Updater to be started. A file that cannot be
  // replaced (in use) is left; the check goes on either way.
  const std::wstring fresh = file + L".new";
  if (WriteWholeFile(fresh, image) && ::MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  (void)::DeleteFileW(fresh.c_str());
  return false;
}

FileHandle HoldUpdaterFile(const std::wstring& programDirectory) {
  if (!EnsureUpdaterFile(programDirectory)) return FileHandle();
  FileHandle file = OpenAgainstWriters(install::UpdaterFileOf(programDirectory));
  // Compared again through the handle that keeps writers out: what is compared is what starts.
  if (!file.Valid() || !HoldsExactly(file.Get(), CarriedImage())) return FileHandle();
  return file;
}

bool UpdaterFolderIsOwn(const std::wstring& programDirectory) {
  return install::IsOwnFolder(install::UpdaterFolderOf(programDirectory));
}

}  // namespace ravkit::update
