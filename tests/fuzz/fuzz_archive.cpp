// Archives, any bytes, as the Updater unpacks them: whatever the archive holds, nothing is written
// under a path that leaves the unpack folder or that the file name rules refuse, no file gets more
// bytes than the archive may declare in all, and an archive said to be unpacked wrote no more than
// its bytes can inflate to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../unit/IconvWide.h"
#include "install/ZipEntryPath.h"
#include "updater/ArchiveUnpack.h"

namespace {

// The largest download this run takes: the archive's entries may declare four times that in all.
constexpr std::uint64_t kLargestDownload = 1 << 20;

class CheckedFolder final : public ravkit::updater::UnpackFolder {
 public:
  std::uint64_t written = 0;

  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override {
    return ravkit::fakes::WideFromGbk(gbk);
  }
  bool NamedAsWritten(const std::wstring& relative) override {
    Check(relative);
    return true;
  }
  bool CreateFolders(const std::wstring& relative) override {
    Check(relative);
    return true;
  }
  bool Begin(const std::wstring& relative) override {
    Check(relative);
    current_ = relative;
    return true;
  }
  bool Write(const char*, std::size_t size) override {
    if (current_.empty()) __builtin_trap();
    written += size;
    if (written > 4 * kLargestDownload) __builtin_trap();  // past what the archive may declare in all
    return true;
  }
  bool Finish() override {
    current_.clear();
    return true;
  }

 private:
  // Every path handed to the folder is one the entry rules give back unchanged: relative, no ".."
  // and no device name, whatever name the archive held.
  static void Check(const std::wstring& relative) {
    const auto again = ravkit::install::SafeZipEntryPath(relative);
    if (!again || again->relativePath != relative) __builtin_trap();
  }
  std::wstring current_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ravkit::updater::ArchiveInMemory archive(data, size);
  CheckedFolder folder;
  const bool unpacked = ravkit::updater::UnpackArchive(archive, folder, kLargestDownload);
  if (unpacked && folder.written > size * 1100) __builtin_trap();  // deflate packs at most ~1032:1
  return 0;
}
