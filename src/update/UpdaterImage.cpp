#include "update/UpdaterImage.h"

#include <windows.h>

#include <string_view>

#include "common/Texts.h"
#include "platform/Win32Handles.h"

namespace ravkit::update {

namespace {

std::string_view CarriedImage() {
  HRSRC resource = ::FindResourceA(nullptr, "UPDATER_IMAGE", MAKEINTRESOURCEA(10) /* RT_RCDATA */);
  if (resource == nullptr) return {};
  HGLOBAL loaded = ::LoadResource(nullptr, resource);
  const DWORD size = ::SizeofResource(nullptr, resource);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  return std::string_view(static_cast<const char*>(bytes), size);
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteWholeFile(const std::string& path, std::string_view bytes) {
  // Created or truncated, opened for exclusive writing.
  KernelHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() || file.Get() == INVALID_HANDLE_VALUE) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace

void EnsureUpdaterFile(const std::string& programDirectory) {
  const std::string folder = programDirectory + text::kUpdateFolder;
  const std::string file = programDirectory + text::kUpdaterFile;
  if (!Exists(folder)) {
    (void)::CreateDirectoryA(folder.c_str(), nullptr);  // a failure shows when the file cannot be written
  } else if (Exists(file)) {
    return;  // an existing updater file is never replaced or compared
  }
  const std::string_view image = CarriedImage();
  if (!image.empty()) WriteWholeFile(file, image);
}

}  // namespace ravkit::update
