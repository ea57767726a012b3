// CopyTree: copies a folder's files and sub-folders over a target folder, recursively,
// overwriting. A sub-folder whose name starts with "." is created in the target but not copied.
// Failures are not reported: the copy goes on with the next entry.
#pragma once

#include <string>
#include <vector>

namespace ravkit::updater {

// The file operations CopyTree needs; paths use "\" and patterns end in "*.*".
class TreeFileSystem {
 public:
  virtual ~TreeFileSystem() = default;
  virtual void ProcessPendingMessages() = 0;
  virtual std::vector<std::string> ListFiles(const std::string& pattern) = 0;    // plain files only
  virtual std::vector<std::string> ListFolders(const std::string& pattern) = 0;  // with "." and ".."
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
};

void CopyTree(TreeFileSystem& fs, std::string source, std::string target);

}  // namespace ravkit::updater
