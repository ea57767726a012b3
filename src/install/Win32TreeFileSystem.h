// CopyTree's file operations on the real file system, and the removal of a folder's contents.
#pragma once

#include <string>

#include "install/CopyTree.h"
#include "platform/Win32Handles.h"

namespace ravkit::install {

class Win32TreeFileSystem : public TreeFileSystem {
 public:
  // With a folder set aside, a file that cannot be replaced because it is a running program (whose
  // image may be renamed but not deleted) is first renamed into that folder (same volume), then
  // replaced; the folder is emptied when its files are no longer in use. Without one (the
  // Updater's install), a file in use cannot be replaced.
  void SetAsideFolder(std::string folder) { asideFolder_ = std::move(folder); }

  std::vector<std::string> ListFiles(const std::string& pattern) override;
  std::vector<std::string> ListFolders(const std::string& pattern) override;
  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  std::optional<std::string> NameOnDisk(const std::string& path) override;
  bool IsLink(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool CopyFileOver(const std::string& from, const std::string& to) override;
  bool MoveFileOver(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool RemoveTree(const std::string& path) override;
  bool AppendLine(const std::string& path, const std::string& line) override;
  std::vector<std::string> ReadLines(const std::string& path) override;

 private:
  std::string asideFolder_;
  unsigned asideCount_ = 0;
};

// Whether folder is there and is a folder of its own, not a junction or other link.
bool IsOwnFolder(const std::string& folder);

// A folder opened as it is (a junction or link is opened, not what it points to) and held without
// sharing its deletion while this lives: nobody can rename it away and put a link in its place
// meanwhile, so every name under it lies in this folder. Own() says whether it is there and is a
// folder of its own, by the handle and by the path.
class HeldFolder {
 public:
  explicit HeldFolder(const std::string& folder);
  bool Opened() const { return held_.Valid(); }
  bool Own() const { return own_; }

 private:
  FileHandle held_;
  bool own_ = false;
};

// Deletes everything inside folder (not the folder itself). Links inside are removed, never
// followed; a folder that is itself a link is left whole (false). True when the folder is empty
// afterwards, also when there is none.
bool EmptyFolder(const std::string& folder);

enum class WaitEnd { Signalled, TimedOut, Cancelled };

// The one wait of the install's steps: for any of `handles` (a process that ends, a mutex that is
// taken; an abandoned mutex counts as taken), at most timeoutMs, or until `cancel` (an event; none:
// nullptr) is raised. The steps run on a thread of their own, never the window's: nothing is
// answered here. A raised cancel ends every later wait at once. `signalled` gets the index of the
// handle.
WaitEnd WaitOrCancel(void* const* handles, unsigned long count, unsigned long timeoutMs, void* cancel,
                     unsigned long* signalled = nullptr);

}  // namespace ravkit::install
