// CopyTree: copies a folder's files and sub-folders over a target folder, recursively,
// overwriting, as one step that either happens whole or not at all. A sub-folder whose name
// starts with "." is created in the target but not copied.
//
// Before a file of the target is overwritten it is moved into the backup folder (same relative
// path, under "files"), and every step is written to the backup's journal before it is taken. If
// any step fails, every new file is removed, every moved file put back and every new folder
// removed; the target is as it was. A backup left behind by an Updater that ended part-way (a
// crash, a power cut) is put back the same way by RestoreLeftBackup before anything else. The
// journal is deleted the moment the copy is complete: a backup without one is only removed.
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
  virtual bool FileExists(const std::string& path) = 0;                         // a plain file
  virtual bool FolderExists(const std::string& path) = 0;
  virtual bool CreateFolder(const std::string& path) = 0;
  virtual bool CopyFileOver(const std::string& from, const std::string& to) = 0;
  virtual bool MoveFileOver(const std::string& from, const std::string& to) = 0;
  virtual bool RemoveFile(const std::string& path) = 0;
  virtual bool RemoveFolder(const std::string& path) = 0;  // an empty folder
  virtual bool RemoveTree(const std::string& path) = 0;    // a folder and all it holds
  virtual bool AppendLine(const std::string& path, const std::string& line) = 0;  // written through
  virtual std::vector<std::string> ReadLines(const std::string& path) = 0;
};

// What becomes of the source's files. Moved: each is moved to its place (a rename, when source and
// target share a volume; copied where a move is not possible), so a freshly unpacked folder that
// is not needed afterwards is not written a second time. Its files are then gone from the source,
// also when the copy fails and the target is put back.
enum class SourceFiles { Kept, Moved };

// True when everything was copied; false when the target was put back as it was.
bool CopyTree(TreeFileSystem& fs, std::string source, std::string target, const std::string& backup,
              SourceFiles sourceFiles = SourceFiles::Kept);

// Puts back what the journal of a backup left behind records, then removes the backup. True when
// there was none, or it was put back whole.
bool RestoreLeftBackup(TreeFileSystem& fs, std::string target, const std::string& backup);

}  // namespace ravkit::updater
