// CopyTree's file operations on the real file system, and the removal of a folder's contents.
// Every path is wide and goes to the wide functions of the system as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "install/CopyTree.h"
#include "platform/Win32Handles.h"
#include "platform/WideText.h"

namespace ravkit::install {

// GBK bytes (code page 936, named, never the system's) as wide text, strictly: none when a byte is
// no GBK character (MB_ERR_INVALID_CHARS), so that no name is guessed. `convert` is the
// conversion to go through: the system's, or the one Ravkit binds for every conversion of its own.
std::optional<std::wstring> WideFromGbkStrictly(std::string_view gbk,
                                                platform::NarrowToWide convert = platform::SystemNarrowToWide);

class Win32TreeFileSystem : public TreeFileSystem {
 public:
  // `convert` reads an older, GBK journal (WideFromGbkStrictly).
  explicit Win32TreeFileSystem(platform::NarrowToWide convert = platform::SystemNarrowToWide) : convert_(convert) {}

  // With a folder set aside, a file that cannot be replaced because it is a running program (whose
  // image may be renamed but not deleted) is first renamed into that folder (same volume), then
  // replaced; the folder is emptied when its files are no longer in use. Without one (the
  // Updater's install), a file in use cannot be replaced.
  void SetAsideFolder(std::wstring folder) { asideFolder_ = std::move(folder); }

  // Every change (a folder made, a file written, moved or removed) only inside `root` (the program
  // folder) and only where no folder from the root down to the entry's own is a link, as checked
  // right before the change: a folder renamed away and a link put in its place since the copy
  // checked its names sends nothing elsewhere. The root itself may be reached through a link.
  void ConfineTo(const std::wstring& root);

  std::vector<std::wstring> ListFiles(const std::wstring& pattern) override;
  std::vector<std::wstring> ListFolders(const std::wstring& pattern) override;
  bool FileExists(const std::wstring& path) override;
  bool FolderExists(const std::wstring& path) override;
  std::optional<std::wstring> NameOnDisk(const std::wstring& path) override;
  bool IsLink(const std::wstring& path) override;
  bool CreateFolder(const std::wstring& path) override;
  bool CopyFileOver(const std::wstring& from, const std::wstring& to) override;
  bool MoveFileOver(const std::wstring& from, const std::wstring& to) override;
  bool RemoveFile(const std::wstring& path) override;
  bool RemoveFolder(const std::wstring& path) override;
  bool RemoveTree(const std::wstring& path) override;
  bool AppendLine(const std::wstring& path, const std::string& line) override;
  std::vector<std::string> ReadLines(const std::wstring& path) override;
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override {
    return WideFromGbkStrictly(gbk, convert_);
  }

 private:
  bool Confined(const std::wstring& path) const;

  platform::NarrowToWide convert_;
  std::wstring root_;  // empty: not confined
  std::wstring asideFolder_;
  unsigned asideCount_ = 0;
};

// Whether folder is there and is a folder of its own, not a junction or other link.
bool IsOwnFolder(const std::wstring& folder);

// A folder opened as it is (a junction or link is opened, not what it points to) and held without
// sharing its deletion while this lives: nobody can rename it away and put a link in its place
// meanwhile, so every name under it lies in this folder. Own() says whether it is there and is a
// folder of its own, by the handle and by the path.
class HeldFolder {
 public:
  explicit HeldFolder(const std::wstring& folder);
  bool Opened() const { return held_.Valid(); }
  bool Own() const { return own_; }

 private:
  FileHandle held_;
  bool own_ = false;
};

// Deletes everything inside folder (not the folder itself). Links inside are removed, never
// followed; a folder that is itself a link is left whole (false). True when the folder is empty
// afterwards, also when there is none.
bool EmptyFolder(const std::wstring& folder);

enum class WaitEnd { Signalled, TimedOut, Cancelled };

// The one wait of the install's steps: for any of `handles` (a process that ends, a mutex that is
// taken; an abandoned mutex counts as taken), at most timeoutMs, or until `cancel` (an event; none:
// nullptr) is raised. The steps run on a thread of their own, never the window's: nothing is
// answered here. A raised cancel ends every later wait at once. `signalled` gets the index of the
// handle.
WaitEnd WaitOrCancel(void* const* handles, unsigned long count, unsigned long timeoutMs, void* cancel,
                     unsigned long* signalled = nullptr);

}  // namespace ravkit::install
