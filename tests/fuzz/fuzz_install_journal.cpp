// A journal left in a backup, any bytes (a crash mid-write, or a file written by someone else), as
// the start-up mending reads it: whatever it says, nothing outside the program folder and nothing
// in the Updater's own folder is created, moved, written or removed, and nothing is taken from
// outside the backup.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/CopyTree.h"

namespace {

constexpr char kTarget[] = "C:\\game\\";
constexpr char kOwn[] = "C:\\game\\upd\\";
constexpr char kBackup[] = "C:\\game\\upd\\e_backup";

// Whether path lies under folder as Windows reads it: letter case aside, with no ".." or "."
// component and no ":" after the drive to lead it elsewhere.
bool Under(const std::string& path, std::string_view folder) {
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(path[i])) != std::tolower(static_cast<unsigned char>(folder[i]))) {
      return false;
    }
  }
  const std::string rest = "\\" + path.substr(folder.size()) + "\\";
  return rest.find("\\..\\") == std::string::npos && rest.find("\\.\\") == std::string::npos &&
         rest.find(':') == std::string::npos && rest.find('/') == std::string::npos;
}

// The program folder as a map from "\" paths to contents; folders end in "\".
class MemoryFileSystem : public ravkit::install::TreeFileSystem {
 public:
  std::map<std::string, std::string> entries;
  std::string journal;

  std::vector<std::string> ListFiles(const std::string&) override { return {}; }
  std::vector<std::string> ListFolders(const std::string&) override { return {".", ".."}; }
  bool FileExists(const std::string& path) override {
    if (path == std::string(kBackup) + "\\journal.txt") return true;
    return entries.count(path) != 0;
  }
  bool FolderExists(const std::string& path) override { return entries.count(path + "\\") != 0 || path == kBackup; }
  std::optional<std::string> NameOnDisk(const std::string& path) override {
    if (!FileExists(path) && !FolderExists(path)) return std::nullopt;
    const std::size_t slash = path.find_last_of('\\');
    return path.substr(slash + 1);
  }
  bool IsLink(const std::string&) override { return false; }
  bool CreateFolder(const std::string& path) override { return Changes(path) && (entries[path + "\\"], true); }
  bool CopyFileOver(const std::string& from, const std::string& to) override { return Takes(from) && Changes(to); }
  bool MoveFileOver(const std::string& from, const std::string& to) override {
    if (!Takes(from) || !Changes(to)) return false;
    entries[to] = entries[from];
    entries.erase(from);
    return true;
  }
  bool RemoveFile(const std::string& path) override {
    if (path == std::string(kBackup) + "\\journal.txt") return true;
    return Changes(path) && entries.erase(path) != 0;
  }
  bool RemoveFolder(const std::string& path) override { return Changes(path) && entries.erase(path + "\\") != 0; }
  bool RemoveTree(const std::string& path) override { return path == kBackup; }
  bool AppendLine(const std::string& path, const std::string&) override { return Changes(path); }
  std::vector<std::string> ReadLines(const std::string&) override {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= journal.size()) {
      std::size_t end = journal.find('\n', start);
      if (end == std::string::npos) end = journal.size();
      std::string line = journal.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }

 private:
  // A change lands in the program folder, outside the own folder; or in the backup.
  static bool Changes(const std::string& path) {
    const bool inTarget = Under(path, kTarget) && !Under(path, kOwn) && !Under(path + "\\", kOwn);
    if (!inTarget && !Under(path, kBackup)) __builtin_trap();
    return true;
  }
  // A file is taken back only from the backup's files.
  static bool Takes(const std::string& path) {
    if (!Under(path, std::string(kBackup) + "\\files\\")) __builtin_trap();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  files.journal.assign(reinterpret_cast<const char*>(data), size);
  files.entries["C:\\game\\readme.txt"] = "a file of the program";
  files.entries["C:\\game\\data\\"] = "";
  files.entries["C:\\game\\data\\old.dat"] = "another";
  files.entries["C:\\game\\upd\\"] = "";
  files.entries["C:\\game\\upd\\update.exe"] = "the Updater";
  files.entries[std::string(kBackup) + "\\files\\readme.txt"] = "the old file";
  (void)ravkit::install::RestoreLeftBackup(files, "C:\\game", kBackup, "upd");
  return 0;
}
