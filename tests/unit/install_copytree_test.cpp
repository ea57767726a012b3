#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IconvWide.h"
#include "common/WideUtf8.h"
#include "install/CopyTree.h"

namespace ravkit::install {
namespace {

namespace fs = std::filesystem;

// The mark a journal of this version starts with: the UTF-8 byte order mark.
constexpr char kMark[] = "\xEF\xBB\xBF";

// A wide path's name on the native file system: its UTF-8 bytes.
std::string Utf8(std::wstring_view path) { return Utf8FromWide(path); }
std::wstring Wide(const std::string& utf8) { return WideFromUtf8(utf8).value(); }

// CopyTree's file operations on a real temporary tree; "\" paths become native ones, their names
// UTF-8. A journal of the version before this one is read as GBK by iconv.
class TempTreeFileSystem : public TreeFileSystem {
 public:
  std::vector<std::wstring> ListFiles(const std::wstring& pattern) override { return List(pattern, false); }
  std::vector<std::wstring> ListFolders(const std::wstring& pattern) override {
    std::vector<std::wstring> names = List(pattern, true);
    if (fs::is_directory(Native(Folder(pattern)))) names.insert(names.begin(), {L".", L".."});
    return names;
  }
  bool FileExists(const std::wstring& path) override { return Up() && fs::is_regular_file(Native(path)); }
  bool FolderExists(const std::wstring& path) override { return Up() && fs::is_directory(Native(path)); }
  std::optional<std::wstring> NameOnDisk(const std::wstring& path) override {
    const fs::path native = Native(path);
    if (!Up() || !fs::exists(native)) return std::nullopt;
    return Wide(native.filename().string());
  }
  bool IsLink(const std::wstring& path) override { return Up() && fs::is_symlink(Native(path)); }
  bool CreateFolder(const std::wstring& path) override {
    std::error_code error;
    return Step() && fs::create_directory(Native(path), error);
  }
  bool CopyFileOver(const std::wstring& from, const std::wstring& to) override {
    std::error_code error;
    if (++copies == failCopy) {
      if (holdOnFailedCopy) holding = true;
      return false;
    }
    return Step() && fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, error);
  }
  bool MoveFileOver(const std::wstring& from, const std::wstring& to) override {
    std::error_code error;
    if (!Step() || fs::is_directory(Native(to)) || Held(from)) return false;
    if (!noMovesFrom.empty() && from.rfind(noMovesFrom, 0) == 0) return false;  // another volume
    if (!noMovesTo.empty() && to == noMovesTo) return false;                       // held open
    fs::rename(Native(from), Native(to), error);
    return !error;
  }
  bool RemoveFile(const std::wstring& path) override {
    std::error_code error;
    return Step() && !Held(path) && fs::is_regular_file(Native(path)) && fs::remove(Native(path), error);
  }
  bool RemoveFolder(const std::wstring& path) override {
    std::error_code error;
    return Step() && fs::is_directory(Native(path)) && fs::remove(Native(path), error);
  }
  // As the real one empties a folder: entry by entry in the order of their names, each folder
  // emptied before it is removed, going on past what cannot go (a file held open); true only when
  // all of it went.
  bool RemoveTree(const std::wstring& path) override {
    if (!Step() || !fs::is_directory(Native(path))) return false;
    std::vector<std::pair<std::wstring, bool>> entries;  // name, and whether it is a folder (no link)
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Native(path), error)) {
      entries.emplace_back(Wide(entry.path().filename().string()), !entry.is_symlink() && entry.is_directory());
    }
    std::sort(entries.begin(), entries.end());
    bool all = true;
    for (const auto& [name, folder] : entries) {
      const std::wstring inside = path + L"\\" + name;
      if (folder) {
        all = RemoveTree(inside) && all;
      } else if (fs::is_symlink(Native(inside))) {
        all = Step() && fs::remove(Native(inside), error) && all;  // the link, never what it names
      } else {
        all = RemoveFile(inside) && all;
      }
    }
    return RemoveFolder(path) && all;
  }
  bool AppendLine(const std::wstring& path, const std::string& line) override {
    if (!Step() || Held(path) || readOnlyAppends) return false;
    std::ofstream(Native(path), std::ios::binary | std::ios::app) << line << "\r\n";
    return true;
  }
  std::vector<std::string> ReadLines(const std::wstring& path) override {
    std::vector<std::string> lines;
    std::ifstream in(Native(path), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }
  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override { return fakes::WideFromGbk(gbk); }

  std::wstring heldOpen;       // a file another program holds open without sharing: no move, no removal
  std::vector<std::wstring> heldToo;  // more such files, held while `holding`
  bool holding = true;
  bool holdOnFailedCopy = false;  // they are taken as the failing copy fails
  bool readOnlyAppends = false;  // no line can be written anywhere
  int copies = 0;
  int failCopy = 0;      // the copy of this number (1, 2, ...) fails
  std::wstring noMovesFrom;   // a move from under this path fails, as one to another volume
  std::wstring noMovesTo;     // a move to this path fails, as onto a file held open
  // Short names the file system resolves: a path that is or begins with a key reaches its value,
  // as "...\\LONGNA~1.DAT" reaches "...\\longname.dat" where 8.3 names are made.
  std::map<std::wstring, std::wstring> aliases;
  int steps = 0;
  int crashAfter = -1;   // after this many changing steps nothing happens any more: the Updater died

 private:
  bool Up() const { return crashAfter < 0 || steps < crashAfter; }
  bool Held(const std::wstring& path) const {
    return path == heldOpen || (holding && std::find(heldToo.begin(), heldToo.end(), path) != heldToo.end());
  }
  bool Step() { return Up() && (++steps, true); }
  fs::path Native(std::wstring path) const {
    for (const auto& [alias, name] : aliases) {
      if (path.rfind(alias, 0) == 0 && (path.size() == alias.size() || path[alias.size()] == L'\\')) {
        path = name + path.substr(alias.size());
      }
    }
    std::replace(path.begin(), path.end(), L'\\', L'/');
    return fs::path(Utf8(path));
  }
  static std::wstring Folder(const std::wstring& pattern) {
    EXPECT_EQ(pattern.substr(pattern.size() - 3), L"*.*");
    return pattern.substr(0, pattern.size() - 3);
  }
  std::vector<std::wstring> List(const std::wstring& pattern, bool folders) {
    std::vector<std::wstring> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Native(Folder(pattern)), error)) {
      if (entry.is_directory() == folders) names.push_back(Wide(entry.path().filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

class CopyTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("updater_copytree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "source");
    fs::create_directories(root_ / "target");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Each case of a table starts from these folders gone.
  void Clear(std::initializer_list<const wchar_t*> folders) {
    for (const wchar_t* folder : folders) fs::remove_all(At(folder));
  }
  // A path under the root, named by its wide relative path ("/" between components).
  fs::path At(std::wstring_view relative) const { return root_ / Utf8(relative); }
  void Write(std::wstring_view relative, const std::string& content) {
    fs::create_directories(At(relative).parent_path());
    std::ofstream(At(relative), std::ios::binary) << content;
  }
  std::string Read(std::wstring_view relative) {
    std::ifstream in(At(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(std::wstring_view relative) const { return fs::exists(At(relative)); }
  // The wide "\\" path of a relative one, as the install names it.
  std::wstring Windows(std::wstring_view relative) {
    std::wstring path = Wide(At(relative).string());
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }

  fs::path root_;
};

// Every file and folder of the tree, with the contents of the files.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).generic_string();
    if (entry.is_directory()) {
      out[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

TEST_F(CopyTreeTest, CopiesFilesAndFoldersOverTheTarget) {
  Write(L"source/Ravkit.exe", "new exe");
  Write(L"source/.config", "dot file");
  Write(L"source/data/maps/a.map", "map");
  Write(L"source/data/b.ini", "ini");
  Write(L"source/.cache/secret.bin", "never copied");
  Write(L"source/.cache/deeper/x", "never copied");
  fs::create_directories(root_ / "source/empty");
  Write(L"target/Ravkit.exe", "old exe");
  Write(L"target/keep.txt", "kept");

  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), CopyRules{}), CopyOutcome::Copied);

  EXPECT_EQ(Read(L"target/Ravkit.exe"), "new exe");
  EXPECT_EQ(Read(L"target/.config"), "dot file");
  EXPECT_EQ(Read(L"target/data/maps/a.map"), "map");
  EXPECT_EQ(Read(L"target/data/b.ini"), "ini");
  EXPECT_EQ(Read(L"target/keep.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(root_ / "target/empty"));
  EXPECT_TRUE(fs::is_directory(root_ / "target/.cache"));
  EXPECT_TRUE(fs::is_empty(root_ / "target/.cache"));
  EXPECT_FALSE(fs::exists(root_ / "backup")) << "the backup goes once the copy is complete";
}

// New folders that hold only folders, three levels deep, and dot names: each folder is made before
// what it holds, whether or not it holds a file of its own.
TEST_F(CopyTreeTest, NewFoldersHoldingOnlyFoldersAreMadeBeforeWhatTheyHold) {
  for (const SourceFiles mode : {SourceFiles::Kept, SourceFiles::Moved}) {
    fs::remove_all(root_ / "source");
    fs::remove_all(root_ / "target");
    Write(L"source/new-file.txt", "new");
    Write(L"source/data/deep/x.bin", "three levels");
    Write(L"source/maps/a/b/c/y.bin", "four levels, none with a file above");
    fs::create_directories(root_ / "source/only/folders/empty");
    Write(L"source/.cfg/hidden.txt", "never copied");
    Write(L"source/.dotfile", "dot file");
    Write(L"source/mixed/m.txt", "a file beside a folder");
    Write(L"source/mixed/sub/deeper/z.txt", "z");
    Write(L"target/Ravkit.exe", "old exe");

    TempTreeFileSystem files;
    ASSERT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {mode}), CopyOutcome::Copied)
        << static_cast<int>(mode);
    EXPECT_EQ(Snapshot(root_ / "target"),
              (std::map<std::string, std::string>{
                  {"Ravkit.exe", "old exe"}, {"new-file.txt", "new"}, {".dotfile", "dot file"}, {".cfg/", ""},
                  {"data/", ""}, {"data/deep/", ""}, {"data/deep/x.bin", "three levels"},
                  {"maps/", ""}, {"maps/a/", ""}, {"maps/a/b/", ""}, {"maps/a/b/c/", ""},
                  {"maps/a/b/c/y.bin", "four levels, none with a file above"},
                  {"only/", ""}, {"only/folders/", ""}, {"only/folders/empty/", ""},
                  {"mixed/", ""}, {"mixed/m.txt", "a file beside a folder"}, {"mixed/sub/", ""},
                  {"mixed/sub/deeper/", ""}, {"mixed/sub/deeper/z.txt", "z"}}))
        << static_cast<int>(mode);
    EXPECT_FALSE(fs::exists(root_ / "backup"));
  }
}

TEST_F(CopyTreeTest, CreatesAMissingTargetAndAcceptsTrailingBackslashes) {
  Write(L"source/a.txt", "a");
  Write(L"source/sub/b.txt", "b");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source") + L"\\", Windows(L"target/new") + L"\\", Windows(L"backup")), CopyOutcome::Copied);
  EXPECT_EQ(Read(L"target/new/a.txt"), "a");
  EXPECT_EQ(Read(L"target/new/sub/b.txt"), "b");
}

TEST_F(CopyTreeTest, AnEmptyOrMissingSourceCopiesNothing) {
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target/never"), Windows(L"backup")), CopyOutcome::Copied);
  EXPECT_EQ(CopyTree(files, Windows(L"missing"), Windows(L"target/never"), Windows(L"backup")), CopyOutcome::Copied);
  EXPECT_FALSE(fs::exists(root_ / "target/never"));
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

class CopyTreeFailureTest : public CopyTreeTest {
 protected:
  // An update of three replaced files, two new ones and a new folder, over a program folder.
  void SetUp() override {
    CopyTreeTest::SetUp();
    Write(L"source/a.txt", "new a");
    Write(L"source/b.txt", "new b");
    Write(L"source/c.txt", "new c");
    Write(L"source/n1.txt", "new file");
    Write(L"source/newdir/n2.txt", "new file in a new folder");
    Write(L"source/data/d.txt", "new d");
    Write(L"target/a.txt", "old a");
    Write(L"target/b.txt", "old b");
    Write(L"target/data/d.txt", "old d");
    Write(L"target/keep.txt", "kept");
  }
};

// Whichever copy fails, the program folder is exactly as it was and no backup is left.
TEST_F(CopyTreeFailureTest, AFailedCopyPutsEveryFileBack) {
  const auto before = Snapshot(root_ / "target");
  for (int failing = 1; failing <= 6; ++failing) {
    TempTreeFileSystem files;
    files.failCopy = failing;
    EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::PutBack) << failing;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << "copy " << failing << " failed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << failing;
  }
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::Copied);
  EXPECT_EQ(Read(L"target/b.txt"), "new b");
}

// Moved: the same result in the target, the source's files moved there (dot folders stay), and the
// replaced files still go through the backup, so a failure puts everything back.
TEST_F(CopyTreeFailureTest, MovedFilesLeaveTheSourceAndLandAsCopiesWould) {
  Write(L"source/.cache/kept.bin", "not copied, not moved");
  TempTreeFileSystem files;
  ASSERT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Moved}), CopyOutcome::Copied);
  EXPECT_EQ(files.copies, 0) << "one volume: nothing is copied";
  EXPECT_EQ(Read(L"target/a.txt"), "new a");
  EXPECT_EQ(Read(L"target/newdir/n2.txt"), "new file in a new folder");
  EXPECT_EQ(Read(L"target/data/d.txt"), "new d");
  EXPECT_EQ(Read(L"target/keep.txt"), "kept");
  EXPECT_FALSE(fs::exists(root_ / "backup"));
  std::map<std::string, std::string> left = Snapshot(root_ / "source");
  EXPECT_EQ(left, (std::map<std::string, std::string>{{".cache/", ""}, {".cache/kept.bin", "not copied, not moved"},
                                                      {"data/", ""}, {"newdir/", ""}}));
}

TEST_F(CopyTreeFailureTest, MovedFilesThatCannotMoveAreCopiedAndAFailureStillPutsEveryFileBack) {
  const auto before = Snapshot(root_ / "target");
  for (int failing = 1; failing <= 6; ++failing) {
    TempTreeFileSystem files;
    files.noMovesFrom = Windows(L"source");
    files.failCopy = failing;
    EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Moved}), CopyOutcome::PutBack)
        << failing;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << "copy " << failing << " failed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << failing;
  }
  TempTreeFileSystem files;
  files.noMovesFrom = Windows(L"source");
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Moved}), CopyOutcome::Copied);
  EXPECT_EQ(files.copies, 6);
  EXPECT_EQ(Read(L"target/c.txt"), "new c");
}

TEST_F(CopyTreeFailureTest, AFolderWhereAFileGoesStopsTheWholeCopy) {
  fs::create_directories(root_ / "target/c.txt");
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::PutBack);
  EXPECT_EQ(Snapshot(root_ / "target"), before);
}

// An Updater that dies part-way leaves its backup; the next run puts the folder back as it was,
// wherever the end came.
TEST_F(CopyTreeFailureTest, ABackupLeftByAnInterruptedCopyIsPutBack) {
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem measure;
  ASSERT_EQ(CopyTree(measure, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::Copied);
  const int allSteps = measure.steps;
  for (int crash = 1; crash < allSteps; ++crash) {
    fs::remove_all(root_ / "target");
    for (const auto& [name, content] : before) {
      if (name.back() == '/') fs::create_directories(root_ / "target" / name);
      else Write(L"target/" + Wide(name), content);
    }
    TempTreeFileSystem dying;
    dying.crashAfter = crash;
    (void)CopyTree(dying, Windows(L"source"), Windows(L"target"), Windows(L"backup"));

    TempTreeFileSystem next;
    EXPECT_TRUE(RestoreLeftBackup(next, Windows(L"target"), Windows(L"backup"))) << crash;
    const auto after = Snapshot(root_ / "target");
    const bool completed = after.count("n1.txt") && after.at("a.txt") == "new a" && after.at("b.txt") == "new b" &&
                           after.at("c.txt") == "new c" && after.at("data/d.txt") == "new d" &&
                           after.count("newdir/n2.txt");
    EXPECT_TRUE(after == before || completed) << "crash after step " << crash << ": half installed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << crash;
  }
}

TEST_F(CopyTreeTest, NoBackupIsNothingToRestore) {
  Write(L"target/a.txt", "a");
  TempTreeFileSystem files;
  EXPECT_TRUE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup")));
  EXPECT_EQ(Read(L"target/a.txt"), "a");
}

// The Updater's own folder inside the program folder holds the live journal, the backup, the
// unpacked files and update.exe itself: nothing of an archive is written there, in any case of
// its name, and nothing else is touched when an archive tries.
TEST_F(CopyTreeTest, NothingIsWrittenIntoTheOwnFolder) {
  struct Case { const wchar_t* own; const wchar_t* entry; };
  const Case cases[] = {
      {L"升级文件", L"升级文件/update.exe"},
      {L"升级文件", L"升级文件/e_backup/journal.txt"},
      {L"升级文件", L"升级文件/e_update/x.txt"},
      {L"升级文件", L"升级文件"},             // a file named like the folder
      {L"Updates", L"UPDATES/update.exe"},  // ASCII letters in another case are the same name
      {L"Updates", L"updates/sub/x"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "source");
    fs::remove_all(root_ / "target");
    Write(L"source/a-new-file.txt", "harmless");
    Write(std::wstring(L"source/") + c.entry, "into the own folder");
    Write(std::wstring(L"target/") + c.own + L"/update.exe", "the running Updater");
    Write(L"target/keep.txt", "kept");
    const auto before = Snapshot(root_ / "target");
    TempTreeFileSystem files;
    EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, c.own}),
              CopyOutcome::Refused)
        << Utf8(c.entry);
    EXPECT_EQ(Snapshot(root_ / "target"), before) << Utf8(c.entry);
    EXPECT_FALSE(fs::exists(root_ / "backup")) << Utf8(c.entry);
  }
  // A name that only begins like the own folder is another folder.
  fs::remove_all(root_ / "source");
  Write(L"source/Updates2/x.txt", "x");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, L"Updates"}),
            CopyOutcome::Copied);
  EXPECT_EQ(Read(L"target/Updates2/x.txt"), "x");
}

// Where the file system makes 8.3 names, "LONGNA~1.DAT" reaches the existing "longname.dat": a
// name that reaches an existing file or folder of another name is refused before anything is
// touched. The same name in another case is the same file and is replaced as usual.
TEST_F(CopyTreeTest, ANameThatReachesAnotherExistingNameIsRefused) {
  struct Case { const char* entry; bool refused; };
  const Case cases[] = {
      {"LONGNA~1.DAT", true},            // a file's short name
      {"DATAFO~1/new.txt", true},        // a folder's short name, holding a new file
      {"PROGRA~1.EXE", true},
      {"README.TXT", false},             // the same name, another case
      {"brand-new.dat", false},          // nothing there yet
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "source");
    fs::remove_all(root_ / "target");
    Write(L"source/" + Wide(c.entry), "from the archive");
    Write(L"target/longname.dat", "an existing file");
    Write(L"target/datafolder/old.txt", "in an existing folder");
    Write(L"target/program-file.exe", "the program");
    Write(L"target/readme.txt", "old readme");
    const auto before = Snapshot(root_ / "target");
    TempTreeFileSystem files;
    for (const auto& [alias, name] : {std::pair{L"LONGNA~1.DAT", L"longname.dat"}, {L"DATAFO~1", L"datafolder"},
                                      {L"PROGRA~1.EXE", L"program-file.exe"}, {L"README.TXT", L"readme.txt"}}) {
      files.aliases[Windows(std::wstring(L"target/") + alias)] = Windows(std::wstring(L"target/") + name);
    }
    const CopyOutcome outcome = CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"));
    if (c.refused) {
      EXPECT_EQ(outcome, CopyOutcome::Refused) << c.entry;
      EXPECT_EQ(Snapshot(root_ / "target"), before) << c.entry;
    } else {
      EXPECT_EQ(outcome, CopyOutcome::Copied) << c.entry;
    }
    EXPECT_FALSE(fs::exists(root_ / "backup")) << c.entry;
  }
  EXPECT_EQ(Read(L"target/brand-new.dat"), "from the archive");
}

// A journal line is acted on only when its path is one the copy could have written. A line that
// reaches outside the program folder, names a drive or a stream, starts at a root or lands in the
// own folder is left alone, and the backup with its journal stays (the undo is not whole). So in
// a journal of this version (UTF-8 after its mark) and in one of the version before (GBK).
TEST_F(CopyTreeTest, AJournalLineOutsideTheProgramFolderIsNeverActedOn) {
  const wchar_t* lines[] = {
      L"new\t..\\victim.txt",       L"new\tsub\\..\\..\\victim.txt", L"new\ta/../../victim.txt",
      L"new\t\\victim.txt",         L"new\t/victim.txt",                L"moved\t..\\victim.txt",
      L"new\tC:\\victim.txt",       L"new\tvictim.txt:stream",          L"new\t升级文件\\update.exe",
      L"folder\t..",                 L"new\t",                           L"new\tNUL",
      L"new\tvictim.txt.",            L"something\tkeep.txt",             L"no tab at all",
      L"new\tCOM\u00B9.txt",        L"new\t\uFF3C\uFF3C..\\victim.txt",  // a device; a look-alike is no separator
  };
  for (const bool utf8 : {true, false}) {
    for (const wchar_t* line : lines) {
      if (!utf8 && !fakes::GbkFromWide(line)) continue;  // no line the version before could write
      const std::string journal = utf8 ? std::string(kMark) + Utf8(L"new\tadded.txt\r\n") + Utf8(line) + "\r\n"
                                       : "new\tadded.txt\r\n" + fakes::Gbk(line) + "\r\n";
      const std::string what = (utf8 ? "UTF-8: " : "GBK: ") + Utf8(line);
      fs::remove_all(root_ / "target");
      fs::remove_all(root_ / "backup");
      Write(L"victim.txt", "outside the program folder");
      Write(L"target/victim.txt", "inside, named in a crafted line");
      Write(L"target/升级文件/update.exe", "the Updater");
      Write(L"target/keep.txt", "kept");
      Write(L"target/added.txt", "a new file of the interrupted copy");
      Write(L"backup/journal.txt", journal);
      TempTreeFileSystem files;
      EXPECT_FALSE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"), L"升级文件")) << what;
      EXPECT_EQ(Read(L"victim.txt"), "outside the program folder") << what;
      EXPECT_EQ(Read(L"target/victim.txt"), "inside, named in a crafted line") << what;
      EXPECT_EQ(Read(L"target/升级文件/update.exe"), "the Updater") << what;
      EXPECT_EQ(Read(L"target/keep.txt"), "kept") << what;
      EXPECT_FALSE(fs::exists(root_ / "target/added.txt")) << what << ": the lines that are the copy's are undone";
      EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << what;
    }
  }
}

// A journal line is checked component by component as an archive's entry is: a component that is
// a short 8.3 alias of another name (the own folder's among them) or a link is not acted on, as
// the copy could never have written through it.
TEST_F(CopyTreeTest, AJournalLineThroughAnAliasOrALinkIsNeverActedOn) {
  struct Case { const char* line; const wchar_t* spared; };
  const Case cases[] = {
      {"new\tUPDATE~1\\update.exe", L"target/升级文件/update.exe"},  // the own folder's short name
      {"new\tLONGNA~1.DAT", L"target/longname.dat"},                  // a file's short name
      {"new\tDATAFO~1\\old.txt", L"target/datafolder/old.txt"},      // a folder's short name on the way
      {"new\tlinked\\victim.txt", L"elsewhere/victim.txt"},          // a link out of the program folder
      {"moved\tlinked\\victim.txt", L"elsewhere/victim.txt"},
  };
  for (const Case& c : cases) {
    Clear({L"target", L"backup", L"elsewhere"});
    Write(L"target/升级文件/update.exe", "the Updater");
    Write(L"target/longname.dat", "an existing file");
    Write(L"target/datafolder/old.txt", "in an existing folder");
    Write(L"elsewhere/victim.txt", "outside the program folder");
    Write(L"backup/files/linked/victim.txt", "what a crafted backup would put there");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "target" / "linked");
    Write(L"target/added.txt", "a new file of the interrupted copy");
    Write(L"backup/journal.txt", std::string("new\tadded.txt\r\n") + c.line + "\r\n");
    TempTreeFileSystem files;
    for (const auto& [alias, name] : {std::pair{L"UPDATE~1", L"升级文件"}, {L"LONGNA~1.DAT", L"longname.dat"},
                                      {L"DATAFO~1", L"datafolder"}}) {
      files.aliases[Windows(std::wstring(L"target/") + alias)] = Windows(std::wstring(L"target/") + name);
    }
    const std::string spared = Read(c.spared);
    EXPECT_FALSE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"), L"升级文件")) << c.line;
    EXPECT_TRUE(Exists(c.spared)) << c.line;
    EXPECT_EQ(Read(c.spared), spared) << c.line;
    EXPECT_FALSE(fs::exists(root_ / "target/added.txt")) << c.line << ": the lines that are the copy's are undone";
    EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << c.line;
  }
}

// A backup left by an earlier copy is put back before the new archive's names are checked: the
// file it brings back is then seen, and a short name that reaches it is refused.
TEST_F(CopyTreeTest, ALeftBackupIsPutBackBeforeTheNamesAreChecked) {
  Write(L"target/readme.txt", "old readme");
  // The earlier copy moved longname.dat into the backup and ended before it placed the new one.
  Write(L"backup/files/longname.dat", "an existing file");
  Write(L"backup/journal.txt", "moved\tlongname.dat\r\n");
  Write(L"source/LONGNA~1.DAT", "from the archive");
  TempTreeFileSystem files;
  files.aliases[Windows(L"target/LONGNA~1.DAT")] = Windows(L"target/longname.dat");
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::Refused);
  EXPECT_EQ(Read(L"target/longname.dat"), "an existing file");
  EXPECT_FALSE(fs::exists(root_ / "backup")) << "the left backup was put back whole";
}

// A place that is a link is not written through, as an archive's entry.
TEST_F(CopyTreeTest, AnEntryThroughALinkIsRefused) {
  Write(L"elsewhere/victim.txt", "outside the program folder");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "target" / "linked");
  Write(L"source/linked/victim.txt", "from the archive");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::Refused);
  EXPECT_EQ(Read(L"elsewhere/victim.txt"), "outside the program folder");
}

// Whoever can write the Updater's folder can make the backup, its files or the unpacked source a
// link to another folder: nothing behind it is moved, removed or taken into the program folder.
TEST_F(CopyTreeTest, NoWorkFolderIsFollowedThroughALink) {
  struct Case { const char* name; const char* link; const char* journal; };
  const Case cases[] = {
      {"the backup", "backup", "moved\tdata\\x.dat\r\n"},
      {"the backup's files", "backup/files", "moved\tdata\\x.dat\r\n"},
      {"a folder inside the backup's files", "backup/files/data", "moved\tdata\\x.dat\r\n"},
  };
  for (const Case& c : cases) {
    Clear({L"target", L"backup", L"elsewhere"});
    Write(L"target/data/x.dat", "the program's file");
    Write(L"elsewhere/x.dat", "outside the program folder");
    Write(L"elsewhere/data/x.dat", "outside the program folder");
    Write(L"elsewhere/files/data/x.dat", "outside the program folder");
    Write(L"elsewhere/journal.txt", c.journal);
    fs::create_directories((root_ / c.link).parent_path());
    fs::create_directory_symlink(root_ / "elsewhere", root_ / c.link);
    if (std::string(c.link) != "backup") Write(L"backup/journal.txt", c.journal);
    const auto elsewhere = Snapshot(root_ / "elsewhere");
    TempTreeFileSystem files;
    EXPECT_FALSE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"), L"升级文件")) << c.name;
    EXPECT_EQ(Snapshot(root_ / "elsewhere"), elsewhere) << c.name;
    EXPECT_EQ(Read(L"target/data/x.dat"), "the program's file") << c.name;
    // A copy meets the same backup first, and copies nothing while it cannot be put back.
    Write(L"source/new.txt", "from the archive");
    EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::NotPutBack)
        << c.name;
    EXPECT_EQ(Snapshot(root_ / "elsewhere"), elsewhere) << c.name;
    EXPECT_FALSE(fs::exists(root_ / "target/new.txt")) << c.name;
  }
  // An unpacked source that is a link is no source of ours: its files stay where they are.
  fs::remove_all(root_ / "backup");
  fs::remove_all(root_ / "source");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "source");
  const auto elsewhere = Snapshot(root_ / "elsewhere");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Moved}),
            CopyOutcome::Refused);
  EXPECT_EQ(Snapshot(root_ / "elsewhere"), elsewhere);
  EXPECT_FALSE(fs::exists(root_ / "target/x.dat"));
}

// Making a copy final: its journal renamed to the final mark at once; held open, tried again; held
// all along, the mark written beside it. Either way the next start's mending leaves the new files.
TEST_F(CopyTreeTest, ACopyMadeFinalIsNeverPutBack) {
  struct Case { const char* name; int heldForPauses; bool appendsFail; bool final; int pauses; };
  const Case cases[] = {
      {"the journal free", 0, false, true, 0},
      {"the journal held for three pauses, then let go", 3, false, true, 3},
      {"the journal held all along: the mark beside it", 100, false, true, 9},
      {"held, and nothing can be written", 100, true, false, 9},
  };
  for (const Case& c : cases) {
    Clear({L"target", L"backup", L"source"});
    Write(L"target/readme.txt", "old readme");
    Write(L"source/readme.txt", "new readme");
    TempTreeFileSystem files;
    ASSERT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, L"", true}),
              CopyOutcome::Copied);
    files.heldOpen = c.heldForPauses > 0 ? Windows(L"backup/journal.txt") : L"";
    files.readOnlyAppends = c.appendsFail;
    struct Pauses { TempTreeFileSystem* files; int count; int letGoAfter; } pauses{&files, 0, c.heldForPauses};
    const FinishRetry retry{10, [](void* context) {
                              auto* p = static_cast<Pauses*>(context);
                              if (++p->count == p->letGoAfter) p->files->heldOpen.clear();
                            }, &pauses};
    EXPECT_EQ(FinishCopy(files, Windows(L"backup"), retry), c.final) << c.name;
    EXPECT_EQ(pauses.count, c.pauses) << c.name;
    files.heldOpen.clear();  // the next start, the holder gone
    files.readOnlyAppends = false;
    EXPECT_TRUE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"))) << c.name;
    EXPECT_EQ(Read(L"target/readme.txt"), c.final ? "new readme" : "old readme") << c.name;
    EXPECT_FALSE(fs::exists(root_ / "backup")) << c.name;
  }
}

// A journal held open without sharing all along (a virus checker): it can be neither renamed to the
// final mark nor deleted, and the mark is written beside it. Whatever else of the backup can be
// deleted, and whenever the holder lets go, no later start undoes any of the install.
TEST_F(CopyTreeTest, AFinalCopyWithAHeldJournalIsNeverHalfUndone) {
  Write(L"target/readme.txt", "old readme");
  Write(L"target/maps/old.map", "old map");
  Write(L"source/readme.txt", "new readme");
  Write(L"source/maps/old.map", "new map");
  Write(L"source/maps/new.map", "a new map");
  TempTreeFileSystem files;
  ASSERT_EQ(CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, L"", true}),
            CopyOutcome::Copied);
  const auto installed = Snapshot(root_ / "target");
  files.heldOpen = Windows(L"backup/journal.txt");
  ASSERT_TRUE(FinishCopy(files, Windows(L"backup")));
  EXPECT_EQ(Snapshot(root_ / "target"), installed);
  EXPECT_TRUE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"))) << "a start while it is still held";
  EXPECT_EQ(Snapshot(root_ / "target"), installed) << "a start while it is still held";
  files.heldOpen.clear();
  EXPECT_TRUE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"))) << "a start once it is let go";
  EXPECT_EQ(Snapshot(root_ / "target"), installed) << "a start once it is let go";
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

// Every interruption of an install that is kept undoable and then made final (CopyTree, then
// FinishCopy), with files held open by another program, followed by a start while they are still
// held and one after they are let go. Each start leaves exactly the old files or exactly the new
// ones, or says that it could not put everything back; once the final mark or the journal's rename
// is on the disk it is the new ones; once the holders let go, a start puts all of it right.
TEST_F(CopyTreeFailureTest, NoInterruptionWithHeldFilesLeavesAHalfInstall) {
  const auto before = Snapshot(root_ / "target");
  const auto source = Snapshot(root_ / "source");
  const auto lay = [&] {
    Clear({L"target", L"source", L"backup"});
    for (const auto* tree : {&before, &source}) {
      const std::wstring folder = tree == &before ? L"target/" : L"source/";
      for (const auto& [name, content] : *tree) {
        if (name.back() == '/') fs::create_directories(At(folder + Wide(name)));
        else Write(folder + Wide(name), content);
      }
    }
  };
  const CopyRules undoable{SourceFiles::Kept, L"", true};
  TempTreeFileSystem clean;
  ASSERT_EQ(CopyTree(clean, Windows(L"source"), Windows(L"target"), Windows(L"backup"), undoable), CopyOutcome::Copied);
  ASSERT_TRUE(FinishCopy(clean, Windows(L"backup")));
  const auto installed = Snapshot(root_ / "target");
  ASSERT_NE(installed, before);

  enum When { FromTheStart, AsTheCopyIsMadeFinal, AsACopyFails };
  struct Case { const char* name; std::vector<const wchar_t*> held; When when; int failCopy; };
  const Case cases[] = {
      {"nothing held", {}, FromTheStart, 0},
      {"the journal held", {L"backup/journal.txt"}, AsTheCopyIsMadeFinal, 0},
      {"the journal and a backup copy held", {L"backup/journal.txt", L"backup/files/a.txt"}, AsTheCopyIsMadeFinal, 0},
      {"the final mark held", {L"backup/final.txt"}, AsTheCopyIsMadeFinal, 0},
      {"a backup copy held", {L"backup/files/data/d.txt"}, FromTheStart, 0},
      {"a copy that fails", {}, FromTheStart, 4},
      {"a copy that fails, a backup copy held", {L"backup/files/a.txt"}, FromTheStart, 4},
      {"a copy that fails, the journal held", {L"backup/journal.txt"}, AsACopyFails, 4},
  };
  for (const Case& c : cases) {
    const auto holding = [&](TempTreeFileSystem& files) {
      for (const wchar_t* path : c.held) files.heldToo.push_back(Windows(path));
      files.holding = c.when == FromTheStart;
      files.holdOnFailedCopy = c.when == AsACopyFails;
      files.failCopy = c.failCopy;
    };
    const auto run = [&](TempTreeFileSystem& files) {
      const bool copied = CopyTree(files, Windows(L"source"), Windows(L"target"), Windows(L"backup"), undoable) ==
                          CopyOutcome::Copied;
      files.holding = files.holding || c.when == AsTheCopyIsMadeFinal;
      if (copied) (void)FinishCopy(files, Windows(L"backup"));
      return copied;
    };
    lay();
    TempTreeFileSystem measure;
    holding(measure);
    (void)run(measure);
    const int allSteps = measure.steps;
    for (int crash = 1; crash <= allSteps; ++crash) {
      const std::string what = std::string(c.name) + ", the end after step " + std::to_string(crash);
      lay();
      TempTreeFileSystem dying;
      holding(dying);
      dying.crashAfter = crash;
      const bool copied = run(dying);
      const bool final = Exists(L"backup/final.txt") || (copied && !Exists(L"backup/journal.txt"));

      TempTreeFileSystem stillHeld;
      holding(stillHeld);
      stillHeld.holding = true;
      stillHeld.failCopy = 0;
      const bool whole = RestoreLeftBackup(stillHeld, Windows(L"target"), Windows(L"backup"));
      const auto first = Snapshot(root_ / "target");
      if (final) {
        EXPECT_TRUE(whole) << what;
        EXPECT_EQ(first, installed) << what << ": a final install undone";
      } else if (whole) {
        EXPECT_TRUE(first == before || first == installed) << what << ": half installed, and told whole";
      }

      TempTreeFileSystem letGo;
      EXPECT_TRUE(RestoreLeftBackup(letGo, Windows(L"target"), Windows(L"backup"))) << what;
      const auto after = Snapshot(root_ / "target");
      EXPECT_TRUE(after == before || after == installed) << what << ": half installed";
      if (final) {
        EXPECT_EQ(after, installed) << what << ": a final install undone";
      }
      EXPECT_FALSE(Exists(L"backup")) << what;
    }
  }
}

// A file the journal says was kept in the backup and is gone from it, never put back, is lost: the
// undo says so and keeps the journal, and undoes nothing it cannot undo whole. One put back by an
// undo that ended part-way is no loss.
TEST_F(CopyTreeTest, AKeptFileMissingFromTheBackupIsALoss) {
  struct Case { const char* name; const char* journal; bool backupCopy; bool whole; const char* readme; };
  const Case cases[] = {
      {"moved, not yet kept, not in the backup", "moved\treadme.txt\r\n", false, true, "in its place"},
      {"moved and kept, in the backup", "moved\treadme.txt\r\nkept\treadme.txt\r\n", true, true, "old readme"},
      {"moved and kept, gone from the backup", "moved\treadme.txt\r\nkept\treadme.txt\r\n", false, false,
       "in its place"},
      {"kept, then put back by an undo that ended", "moved\treadme.txt\r\nkept\treadme.txt\r\nback\treadme.txt\r\n",
       false, true, "in its place"},
      {"kept, the undo ended before the move", "moved\treadme.txt\r\nkept\treadme.txt\r\nback\treadme.txt\r\n", true,
       true, "old readme"},
  };
  for (const Case& c : cases) {
    Clear({L"target", L"backup"});
    Write(L"target/readme.txt", "in its place");
    Write(L"target/new.txt", "a new file of the copy");
    if (c.backupCopy) Write(L"backup/files/readme.txt", "old readme");
    Write(L"backup/journal.txt", std::string(kMark) + "new\tnew.txt\r\n" + c.journal);
    TempTreeFileSystem files;
    EXPECT_EQ(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup")), c.whole) << c.name;
    EXPECT_EQ(Read(L"target/readme.txt"), c.readme) << c.name;
    EXPECT_EQ(Exists(L"backup/journal.txt"), !c.whole) << c.name;
  }
}

TEST(IsJournalPath, OnlyPathsTheCopyCouldHaveWritten) {
  struct Case { const wchar_t* path; bool accepted; };
  const Case cases[] = {
      {L"", true},                     {L"a.txt", true},              {L"data\\maps\\a.map", true},
      {L".cfg", true},                 {L"誠\\a.txt", true},          {L"한국어\\설정.ini", true},
      {L"..\\victim.txt", false},      {L"a\\..\\b", false},          {L"\\victim.txt", false},
      {L"/victim.txt", false},         {L"a/b", false},               {L"C:\\x", false},
      {L"C:x", false},                 {L"a:b", false},               {L"a\\\\b", false},
      {L".\\a", false},               {L"a\\", false},              {L"升级文件\\update.exe", false},
      {L"升级文件", false},            {L"CON", false},               {L"a.", false},
      {L"lpt\u00B2.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsJournalPath(c.path, L"升级文件"), c.accepted) << Utf8(c.path);
}

// A copy that fails and cannot undo all of it says so, and its backup keeps the journal; so does a
// backup left by an earlier copy that cannot be put back: the next copy neither deletes it nor
// copies over it, and a later restore that can put it back does.
TEST_F(CopyTreeFailureTest, AnUndoThatFailsKeepsTheBackupAndItsJournal) {
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem failing;
  failing.failCopy = 3;                          // a.txt and b.txt are replaced by then
  failing.noMovesTo = Windows(L"target/a.txt");  // and a.txt cannot be put back
  EXPECT_EQ(CopyTree(failing, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::NotPutBack);
  ASSERT_TRUE(fs::exists(root_ / "backup/journal.txt"));
  EXPECT_EQ(Read(L"backup/files/a.txt"), "old a");

  TempTreeFileSystem stillHeld;
  stillHeld.noMovesTo = Windows(L"target/a.txt");
  EXPECT_EQ(CopyTree(stillHeld, Windows(L"source"), Windows(L"target"), Windows(L"backup")), CopyOutcome::NotPutBack);
  EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << "never deleted while it holds the old files";
  EXPECT_EQ(Read(L"backup/files/a.txt"), "old a");
  EXPECT_FALSE(RestoreLeftBackup(stillHeld, Windows(L"target"), Windows(L"backup")));
  EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt"));

  TempTreeFileSystem released;
  EXPECT_TRUE(RestoreLeftBackup(released, Windows(L"target"), Windows(L"backup")));
  EXPECT_EQ(Snapshot(root_ / "target"), before);
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

// Names in any script: the copy writes its journal in UTF-8 after the mark, and wherever an Updater
// dies, the next run reads it back and puts every Chinese and Korean name back as it was.
TEST_F(CopyTreeTest, AJournalInUtf8PutsBackChineseAndKoreanNames) {
  const std::map<std::wstring, std::string> old = {
      {L"target/存档/说明.txt", "old notes"}, {L"target/한국어/설정.ini", "old settings"},
      {L"target/誠.dat", "old data"}, {L"target/keep.txt", "kept"}};
  const std::map<std::wstring, std::string> update = {
      {L"source/存档/说明.txt", "new notes"}, {L"source/한국어/설정.ini", "new settings"},
      {L"source/誠.dat", "new data"}, {L"source/새 폴더/파일.txt", "a new file in a new folder"}};
  const auto lay = [&] {
    Clear({L"target", L"source", L"backup"});
    for (const auto& [path, content] : old) Write(path, content);
    for (const auto& [path, content] : update) Write(path, content);
  };
  lay();
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem measure;
  ASSERT_EQ(CopyTree(measure, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, L"", true}),
            CopyOutcome::Copied);
  // The journal as it lies on the disk: the mark, then every name in UTF-8.
  const std::string journal = Read(L"backup/journal.txt");
  EXPECT_EQ(journal.rfind(kMark, 0), 0u);
  // A replaced file's "moved" before it is moved, its "kept" once it lies in the backup.
  for (const wchar_t* name : {L"moved\t存档\\说明.txt\r\nkept\t存档\\说明.txt\r\n", L"moved\t한국어\\설정.ini\r\n", L"moved\t誠.dat\r\n",
                              L"folder\t새 폴더\r\n", L"new\t새 폴더\\파일.txt\r\n"}) {
    EXPECT_NE(journal.find(Utf8(name)), std::string::npos) << Utf8(name);
  }
  const std::string korean = Read(L"target/한국어/설정.ini");
  EXPECT_EQ(korean, "new settings");
  const int allSteps = measure.steps;
  for (int crash = 1; crash <= allSteps; ++crash) {
    lay();
    TempTreeFileSystem dying;
    dying.crashAfter = crash;
    (void)CopyTree(dying, Windows(L"source"), Windows(L"target"), Windows(L"backup"), {SourceFiles::Kept, L"", true});
    TempTreeFileSystem next;
    EXPECT_TRUE(RestoreLeftBackup(next, Windows(L"target"), Windows(L"backup"))) << crash;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << "crash after step " << crash;
    EXPECT_FALSE(fs::exists(root_ / "backup")) << crash;
  }
}

// An install of the version before this one that ended part-way left its journal in GBK, without
// the mark, byte for byte as that version wrote it: it is still read, and put back, double-byte
// names whose second byte is a backslash ("誠", D5 5C) among them.
TEST_F(CopyTreeTest, AnOlderJournalInGbkIsStillPutBack) {
  Write(L"target/存档/说明.txt", "half an install");
  Write(L"backup/files/存档/说明.txt", "old notes");
  Write(L"target/誠/new.dat", "a new file of the interrupted install");
  Write(L"target/keep.txt", "kept");
  // "moved\t存档\说明.txt", "folder\t誠", "new\t誠\new.dat", each ended by "\r\n", in GBK.
  const std::string gbk =
      "moved\t\xB4\xE6\xB5\xB5\\\xCB\xB5\xC3\xF7.txt\r\n"
      "folder\t\xD5\x5C\r\n"
      "new\t\xD5\x5C\\new.dat\r\n";
  ASSERT_EQ(gbk, fakes::Gbk(L"moved\t存档\\说明.txt\r\nfolder\t誠\r\nnew\t誠\\new.dat\r\n"));
  Write(L"backup/journal.txt", gbk);
  TempTreeFileSystem files;
  EXPECT_TRUE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"), L"升级文件"));
  EXPECT_EQ(Snapshot(root_ / "target"),
            (std::map<std::string, std::string>{{"keep.txt", "kept"}, {Utf8(L"存档/"), ""}, {Utf8(L"存档/说明.txt"), "old notes"}}));
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

// A line that is not valid in its journal's encoding names no file that can be known: it is not
// acted on, and the backup keeps its journal. No best fit, no guess.
TEST_F(CopyTreeTest, AJournalLineNotValidInItsEncodingIsNeverActedOn) {
  struct Case { const char* what; std::string journal; };
  const Case cases[] = {
      {"UTF-8: a GBK name after the mark", std::string(kMark) + "new\tadded.txt\r\nnew\t\xD5\x5C.txt\r\n"},
      {"UTF-8: an overlong slash", std::string(kMark) + "new\tadded.txt\r\nnew\t\xC0\xAFvictim.txt\r\n"},
      {"UTF-8: a cut sequence", std::string(kMark) + "new\tadded.txt\r\nnew\tvictim\xE4\xB8\r\n"},
      {"GBK: a lead byte alone", "new\tadded.txt\r\nnew\tvictim\x81.txt\r\n"},
      {"GBK: a byte that is no character", "new\tadded.txt\r\nnew\tvictim\xFF.txt\r\n"},
  };
  for (const Case& c : cases) {
    Clear({L"target", L"backup"});
    Write(L"target/added.txt", "a new file of the interrupted copy");
    Write(L"target/victim.txt", "a file of the program");
    Write(L"backup/journal.txt", c.journal);
    TempTreeFileSystem files;
    EXPECT_FALSE(RestoreLeftBackup(files, Windows(L"target"), Windows(L"backup"), L"升级文件")) << c.what;
    EXPECT_EQ(Read(L"target/victim.txt"), "a file of the program") << c.what;
    EXPECT_FALSE(Exists(L"target/added.txt")) << c.what << ": the lines that can be read are undone";
    EXPECT_EQ(Read(L"backup/journal.txt"), c.journal) << c.what;
  }
}

// A journal's lines read back as written, in either encoding; a line without a tab is none.
TEST(ReadJournal, ReadsWhatWasWrittenInEitherEncoding) {
  const JournalStep steps[] = {{"folder", L""}, {"new", L"存档\\说明.txt"}, {"moved", L"한국어\\설정.ini"},
                               {"new", L"\U0001F600.txt"}, {"new", L"誠\\a"}};
  std::vector<std::string> written;
  for (const JournalStep& step : steps) written.push_back(JournalLine(step, written.empty()));
  EXPECT_EQ(written[0], std::string(kMark) + "folder\t");
  EXPECT_EQ(written[1], "new\t" + Utf8(L"存档\\说明.txt"));
  const fakes::IconvGbk gbk;
  const auto read = ReadJournal(written, gbk);
  ASSERT_EQ(read.size(), std::size(steps));
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_TRUE(read[i]) << i;
    EXPECT_EQ(read[i]->kind, steps[i].kind) << i;
    EXPECT_EQ(read[i]->relative, steps[i].relative) << i;
  }
  // The version before this one: GBK, no mark. The mark on a later line is no mark.
  const auto older = ReadJournal({fakes::Gbk(L"new\t存档\\说明.txt"), "no tab", "moved\t\xD5\x5C\\a"}, gbk);
  ASSERT_EQ(older.size(), 3u);
  ASSERT_TRUE(older[0] && older[2]);
  EXPECT_EQ(older[0]->relative, L"存档\\说明.txt");
  EXPECT_FALSE(older[1]);
  EXPECT_EQ(older[2]->kind, "moved");
  EXPECT_EQ(older[2]->relative, L"誠\\a");
  const auto markLater = ReadJournal({"new\ta", std::string(kMark) + "new\t" + Utf8(L"한")}, gbk);
  ASSERT_EQ(markLater.size(), 2u);
  EXPECT_FALSE(markLater[1] && markLater[1]->kind == "new") << "read as GBK: the mark is no word of a step";
}

// The start-up's scan for its own program among a journal's steps: a step whose whole path is the
// program's file name, ASCII letters in either case; never one in a sub-folder, a step not read,
// or a name that differs in another letter's case.
TEST(JournalNames, FindsTheProgramOnlyAsAWholePath) {
  const std::vector<std::optional<JournalStep>> steps = {
      JournalStep{"folder", L"存档"}, std::nullopt, JournalStep{"moved", L"RAVKIT.exe"},
      JournalStep{"new", L"存档\\游戏.exe"}, JournalStep{"moved", L"Ärger.exe"}};
  struct Case { std::wstring file; bool named; };
  const Case cases[] = {
      {L"Ravkit.exe", true},
      {L"ravkit.EXE", true},
      {L"存档", true},
      {L"游戏.exe", false},     // only in a sub-folder
      {L"存档\\游戏.exe", true},
      {L"Ravkit.ex", false},
      {L"Ravkit.exe ", false},
      {L"ärger.exe", false},    // a letter beyond ASCII in another case is another name
      {L"Ärger.exe", true},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(JournalNames(steps, c.file), c.named) << Utf8(c.file);
  EXPECT_FALSE(JournalNames({}, L"Ravkit.exe"));
  EXPECT_FALSE(JournalNames({std::nullopt}, L""));
}

}  // namespace
}  // namespace ravkit::install
