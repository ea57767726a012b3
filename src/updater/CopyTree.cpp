#include "updater/CopyTree.h"

namespace ravkit::updater {
namespace {

void EnsureTrailingBackslash(std::string& path) {
  if (path.empty() || path.back() != '\\') path += '\\';
}

}  // namespace

void CopyTree(TreeFileSystem& fs, std::string source, std::string target) {
  fs.ProcessPendingMessages();
  EnsureTrailingBackslash(source);

  const std::vector<std::string> files = fs.ListFiles(source + "*.*");
  if (!files.empty()) (void)fs.CreateFolder(target);  // failures are silent by design
  for (const std::string& name : files) {
    EnsureTrailingBackslash(target);
    (void)fs.CopyFileOver(source + name, target + name);
  }

  for (const std::string& name : fs.ListFolders(source + "*.*")) {
    EnsureTrailingBackslash(target);
    // "." and ".." start with a dot too; other dot folders are created but not copied.
    if (name.empty() || name[0] != '.') CopyTree(fs, source + name, target + name);
    (void)fs.CreateFolder(target + name);
  }
}

}  // namespace ravkit::updater
