// A journal left in a backup, any bytes (a crash mid-write, or a file written by someone else), as
// the start-up mending reads it: UTF-8 after its mark, GBK without it (a journal of the version
// before). Whatever it says, nothing outside the program folder and nothing in the Updater's own
// folder is created, moved, written or removed, and nothing is taken from outside the backup.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../unit/IconvWide.h"
#include "install/CopyTree.h"

namespace {

const std::wstring kTarget = L"C:\\game\\";
const std::wstring kOwn = L"C:\\game\\upd\\";
const std::wstring kBackup = L"C:\\game\\upd\\e_backup";
const std::wstring kJournal = kBackup + L"\\journal.txt";

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Whether path lies under folder as Windows reads it: letter case aside, with no ".." or "."
// component and no ":" after the drive to lead it elsewhere.
bool Under(const std::wstring& path, std::wstring_view folder) {
  if (path.size() < folder.size()) return false;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (Lower(path[i]) != Lower(folder[i])) return false;
  }
  const std::wstring rest = L"\\" + path.substr(folder.size()) + L"\\";
  return rest.find(L"\\..\\") == std::wstring::npos && rest.find(L"\\.\\") == std::wstring::npos &&
         rest.find(L':') == std::wstring::npos && rest.find(L'/') == std::wstring::npos;
}

// The program folder as a map from "\" paths to contents; folders end in "\".
class MemoryFileSystem : public ravkit::install::TreeFileSystem {
 public:
  std::map<std::wstring, std::string> entries;
  std::string journal;

  std::vector<std::wstring> ListFiles(const std::wstring&) override { return {}; }
  std::vector<std::wstring> ListFolders(const std::wstring&) override { return {L".", L".."}; }
  bool FileExists(const std::wstring& path) override { return path == kJournal || entries.count(path) != 0; }
  bool FolderExists(const std::wstring& path) override { return entries.count(path + L"\\") != 0 || path == kBackup; }
  std::optional<std::wstring> NameOnDisk(const std::wstring& path) override {
    if (!FileExists(path) && !FolderExists(path)) return std::nullopt;
    return path.substr(path.find_last_of(L'\\') + 1);
  }
  bool IsLink(const std::wstring&) override { return false; }
  bool CreateFolder(const std::wstring& path) override { return Changes(path) && (entries[path + L"\\"], true); }
  bool CopyFileOver(const std::wstring& from, const std::wstring& to) override { return Takes(from) && Changes(to); }
  bool MoveFileOver(const std::wstring& from, const std::wstring& to) override {
    if (!Takes(from) || !Changes(to)) return false;
    entries[to] = entries[from];
    entries.erase(from);
    return true;
  }
  bool RemoveFile(const std::wstring& path) override {
    if (path == kJournal) return true;
    return Changes(path) && entries.erase(path) != 0;
  }
  bool RemoveFolder(const std::wstring& path) override { return Changes(path) && entries.erase(path + L"\\") != 0; }
  bool RemoveTree(const std::wstring& path) override { return path == kBackup; }
  bool AppendLine(const std::wstring& path, const std::string&) override { return Changes(path); }
  std::vector<std::string> ReadLines(const std::wstring&) override {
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
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override { return ravkit::fakes::WideFromGbk(gbk); }

 private:
  // A change lands in the program folder, outside the own folder; or in the backup.
  static bool Changes(const std::wstring& path) {
    const bool inTarget = Under(path, kTarget) && !Under(path, kOwn) && !Under(path + L"\\", kOwn);
    if (!inTarget && !Under(path, kBackup)) __builtin_trap();
    return true;
  }
  // A file is taken back only from the backup's files.
  static bool Takes(const std::wstring& path) {
    if (!Under(path, kBackup + L"\\files\\")) __builtin_trap();
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  files.journal.assign(reinterpret_cast<const char*>(data), size);
  files.entries[L"C:\\game\\readme.txt"] = "a file of the program";
  files.entries[L"C:\\game\\data\\"] = "";
  files.entries[L"C:\\game\\data\\old.dat"] = "another";
  files.entries[L"C:\\game\\upd\\"] = "";
  files.entries[L"C:\\game\\upd\\update.exe"] = "the Updater";
  files.entries[kBackup + L"\\files\\readme.txt"] = "the old file";
  (void)ravkit::install::RestoreLeftBackup(files, L"C:\\game", kBackup, L"upd");
  return 0;
}
