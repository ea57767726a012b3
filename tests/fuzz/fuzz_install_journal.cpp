// A journal left in a backup, any bytes (a crash mid-write, or a file written by someone else), as
// the start-up mending reads it: UTF-8 after its mark, GBK without it (a journal of the version
// before). Its lines are read into steps as the rule says (iconv, glibc's own converters, reading
// each path as the oracle), every step read writes back as its own line, and the start-up's scan
// for its own program finds exactly the steps that name it. Whatever it says, nothing outside the
// program folder and nothing in the Updater's own folder is created, moved, written or removed,
// and nothing is taken from outside the backup.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CachedIconv.h"
#include "common/WideUtf8.h"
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
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override { return ravkit::fuzz::WideFromGbk(gbk); }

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

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// iconv's strict reading of a journal's path: UTF-8, or GBK that comes back as the same bytes.
std::optional<std::wstring> Path(std::string_view bytes, bool utf8) {
  return utf8 ? ravkit::fuzz::WideFromUtf8(bytes) : ravkit::fuzz::WideFromGbk(bytes);
}

std::wstring FoldAscii(std::wstring text) {
  for (wchar_t& c : text) c = Lower(c);
  return text;
}

// The journal's lines read into steps: one per line; the words before the first tab and the path
// after it, read in the journal's encoding (UTF-8 when the first line starts with the mark, which
// is not part of it); none for a line without a tab or whose path is not valid. The start-up's scan
// for its own program then finds a name exactly when a step's path is that name, ASCII letters in
// either case.
void CheckRead(const ravkit::install::TreeFileSystem& decoder, const std::vector<std::string>& lines) {
  using namespace ravkit::install;
  const std::vector<std::optional<JournalStep>> steps = ReadJournal(lines, decoder);
  if (steps.size() != lines.size()) __builtin_trap();
  const bool utf8 = !lines.empty() && lines[0].substr(0, kMark.size()) == kMark;
  std::vector<std::wstring> names = {L"Ravkit.exe", L"RAVKIT.EXE", L""};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (utf8 && i == 0) line.remove_prefix(kMark.size());
    const std::size_t tab = line.find('\t');
    const std::optional<std::wstring> path =
        tab == std::string_view::npos ? std::nullopt : Path(line.substr(tab + 1), utf8);
    if (steps[i].has_value() != path.has_value()) __builtin_trap();
    if (!path) continue;
    if (steps[i]->kind != line.substr(0, tab) || steps[i]->relative != *path) __builtin_trap();
    // Written back, the step is its line again (a GBK one as UTF-8, after the mark).
    if (utf8 && JournalLine(*steps[i], i == 0) != lines[i]) __builtin_trap();
    if (!utf8 && JournalLine(*steps[i], i == 0) != std::string(kMark.substr(0, i == 0 ? kMark.size() : 0)) +
                                                          steps[i]->kind + "\t" + ravkit::Utf8FromWide(*path)) {
      __builtin_trap();
    }
    std::wstring other = *path;
    for (wchar_t& c : other) c = c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : Lower(c);
    names.push_back(other);
  }
  for (const std::wstring& name : names) {
    bool named = false;
    for (const auto& step : steps) named = named || (step && FoldAscii(step->relative) == FoldAscii(name));
    if (JournalNames(steps, name) != named) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryFileSystem files;
  files.journal.assign(reinterpret_cast<const char*>(data), size);
  CheckRead(files, files.ReadLines(kJournal));
  files.entries[L"C:\\game\\readme.txt"] = "a file of the program";
  files.entries[L"C:\\game\\data\\"] = "";
  files.entries[L"C:\\game\\data\\old.dat"] = "another";
  files.entries[L"C:\\game\\upd\\"] = "";
  files.entries[L"C:\\game\\upd\\update.exe"] = "the Updater";
  files.entries[kBackup + L"\\files\\readme.txt"] = "the old file";
  (void)ravkit::install::RestoreLeftBackup(files, L"C:\\game", kBackup, L"upd");
  return 0;
}
