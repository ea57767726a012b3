#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "install/CopyTree.h"

namespace ravkit::install {
namespace {

namespace fs = std::filesystem;

// CopyTree's file operations on a real temporary tree; "\" paths become native ones.
class TempTreeFileSystem : public TreeFileSystem {
 public:
  std::vector<std::string> ListFiles(const std::string& pattern) override { return List(pattern, false); }
  std::vector<std::string> ListFolders(const std::string& pattern) override {
    std::vector<std::string> names = List(pattern, true);
    if (fs::is_directory(Native(Folder(pattern)))) names.insert(names.begin(), {".", ".."});
    return names;
  }
  bool FileExists(const std::string& path) override { return Up() && fs::is_regular_file(Native(path)); }
  bool FolderExists(const std::string& path) override { return Up() && fs::is_directory(Native(path)); }
  std::optional<std::string> NameOnDisk(const std::string& path) override {
    const fs::path native = Native(path);
    if (!Up() || !fs::exists(native)) return std::nullopt;
    return native.filename().string();
  }
  bool IsLink(const std::string& path) override { return Up() && fs::is_symlink(Native(path)); }
  bool CreateFolder(const std::string& path) override {
    std::error_code error;
    return Step() && fs::create_directory(Native(path), error);
  }
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    std::error_code error;
    if (++copies == failCopy) return false;
    return Step() && fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, error);
  }
  bool MoveFileOver(const std::string& from, const std::string& to) override {
    std::error_code error;
    if (!Step() || fs::is_directory(Native(to)) || from == heldOpen) return false;
    if (!noMovesFrom.empty() && from.rfind(noMovesFrom, 0) == 0) return false;  // another volume
    if (!noMovesTo.empty() && to == noMovesTo) return false;                       // held open
    fs::rename(Native(from), Native(to), error);
    return !error;
  }
  bool RemoveFile(const std::string& path) override {
    std::error_code error;
    return Step() && path != heldOpen && fs::is_regular_file(Native(path)) && fs::remove(Native(path), error);
  }
  bool RemoveFolder(const std::string& path) override {
    std::error_code error;
    return Step() && fs::is_directory(Native(path)) && fs::remove(Native(path), error);
  }
  bool RemoveTree(const std::string& path) override {
    std::error_code error;
    if (!heldOpen.empty() && heldOpen.rfind(path + "\\", 0) == 0) return false;  // a file in it is held
    return Step() && fs::remove_all(Native(path), error) > 0 && !error;
  }
  bool AppendLine(const std::string& path, const std::string& line) override {
    if (!Step() || path == heldOpen || readOnlyAppends) return false;
    std::ofstream(Native(path), std::ios::binary | std::ios::app) << line << "\r\n";
    return true;
  }
  std::vector<std::string> ReadLines(const std::string& path) override {
    std::vector<std::string> lines;
    std::ifstream in(Native(path), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }

  std::string heldOpen;       // a file another program holds open without sharing: no move, no removal
  bool readOnlyAppends = false;  // no line can be written anywhere
  int copies = 0;
  int failCopy = 0;      // the copy of this number (1, 2, ...) fails
  std::string noMovesFrom;   // a move from under this path fails, as one to another volume
  std::string noMovesTo;     // a move to this path fails, as onto a file held open
  // Short names the file system resolves: a path that is or begins with a key reaches its value,
  // as "...\\LONGNA~1.DAT" reaches "...\\longname.dat" where 8.3 names are made.
  std::map<std::string, std::string> aliases;
  int steps = 0;
  int crashAfter = -1;   // after this many changing steps nothing happens any more: the Updater died

 private:
  bool Up() const { return crashAfter < 0 || steps < crashAfter; }
  bool Step() { return Up() && (++steps, true); }
  fs::path Native(std::string path) const {
    for (const auto& [alias, name] : aliases) {
      if (path.rfind(alias, 0) == 0 && (path.size() == alias.size() || path[alias.size()] == '\\')) {
        path = name + path.substr(alias.size());
      }
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  static std::string Folder(const std::string& pattern) {
    EXPECT_EQ(pattern.substr(pattern.size() - 3), "*.*");
    return pattern.substr(0, pattern.size() - 3);
  }
  std::vector<std::string> List(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(Native(Folder(pattern)), error)) {
      if (entry.is_directory() == folders) names.push_back(entry.path().filename().string());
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
  void Clear(std::initializer_list<const char*> folders) {
    for (const char* folder : folders) fs::remove_all(root_ / folder);
  }
  void Write(const fs::path& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  std::string Read(const fs::path& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Windows(const fs::path& relative) {
    std::string path = (root_ / relative).string();
    std::replace(path.begin(), path.end(), '/', '\\');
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
  Write("source/Ravkit.exe", "new exe");
  Write("source/.config", "dot file");
  Write("source/data/maps/a.map", "map");
  Write("source/data/b.ini", "ini");
  Write("source/.cache/secret.bin", "never copied");
  Write("source/.cache/deeper/x", "never copied");
  fs::create_directories(root_ / "source/empty");
  Write("target/Ravkit.exe", "old exe");
  Write("target/keep.txt", "kept");

  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), CopyRules{}), CopyOutcome::Copied);

  EXPECT_EQ(Read("target/Ravkit.exe"), "new exe");
  EXPECT_EQ(Read("target/.config"), "dot file");
  EXPECT_EQ(Read("target/data/maps/a.map"), "map");
  EXPECT_EQ(Read("target/data/b.ini"), "ini");
  EXPECT_EQ(Read("target/keep.txt"), "kept");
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
    Write("source/new-file.txt", "new");
    Write("source/data/deep/x.bin", "three levels");
    Write("source/maps/a/b/c/y.bin", "four levels, none with a file above");
    fs::create_directories(root_ / "source/only/folders/empty");
    Write("source/.cfg/hidden.txt", "never copied");
    Write("source/.dotfile", "dot file");
    Write("source/mixed/m.txt", "a file beside a folder");
    Write("source/mixed/sub/deeper/z.txt", "z");
    Write("target/Ravkit.exe", "old exe");

    TempTreeFileSystem files;
    ASSERT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {mode}), CopyOutcome::Copied)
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
  Write("source/a.txt", "a");
  Write("source/sub/b.txt", "b");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source") + "\\", Windows("target/new") + "\\", Windows("backup")), CopyOutcome::Copied);
  EXPECT_EQ(Read("target/new/a.txt"), "a");
  EXPECT_EQ(Read("target/new/sub/b.txt"), "b");
}

TEST_F(CopyTreeTest, AnEmptyOrMissingSourceCopiesNothing) {
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target/never"), Windows("backup")), CopyOutcome::Copied);
  EXPECT_EQ(CopyTree(files, Windows("missing"), Windows("target/never"), Windows("backup")), CopyOutcome::Copied);
  EXPECT_FALSE(fs::exists(root_ / "target/never"));
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

class CopyTreeFailureTest : public CopyTreeTest {
 protected:
  // An update of three replaced files, two new ones and a new folder, over a program folder.
  void SetUp() override {
    CopyTreeTest::SetUp();
    Write("source/a.txt", "new a");
    Write("source/b.txt", "new b");
    Write("source/c.txt", "new c");
    Write("source/n1.txt", "new file");
    Write("source/newdir/n2.txt", "new file in a new folder");
    Write("source/data/d.txt", "new d");
    Write("target/a.txt", "old a");
    Write("target/b.txt", "old b");
    Write("target/data/d.txt", "old d");
    Write("target/keep.txt", "kept");
  }
};

// Whichever copy fails, the program folder is exactly as it was and no backup is left.
TEST_F(CopyTreeFailureTest, AFailedCopyPutsEveryFileBack) {
  const auto before = Snapshot(root_ / "target");
  for (int failing = 1; failing <= 6; ++failing) {
    TempTreeFileSystem files;
    files.failCopy = failing;
    EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::PutBack) << failing;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << "copy " << failing << " failed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << failing;
  }
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::Copied);
  EXPECT_EQ(Read("target/b.txt"), "new b");
}

// Moved: the same result in the target, the source's files moved there (dot folders stay), and the
// replaced files still go through the backup, so a failure puts everything back.
TEST_F(CopyTreeFailureTest, MovedFilesLeaveTheSourceAndLandAsCopiesWould) {
  Write("source/.cache/kept.bin", "not copied, not moved");
  TempTreeFileSystem files;
  ASSERT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Moved}), CopyOutcome::Copied);
  EXPECT_EQ(files.copies, 0) << "one volume: nothing is copied";
  EXPECT_EQ(Read("target/a.txt"), "new a");
  EXPECT_EQ(Read("target/newdir/n2.txt"), "new file in a new folder");
  EXPECT_EQ(Read("target/data/d.txt"), "new d");
  EXPECT_EQ(Read("target/keep.txt"), "kept");
  EXPECT_FALSE(fs::exists(root_ / "backup"));
  std::map<std::string, std::string> left = Snapshot(root_ / "source");
  EXPECT_EQ(left, (std::map<std::string, std::string>{{".cache/", ""}, {".cache/kept.bin", "not copied, not moved"},
                                                      {"data/", ""}, {"newdir/", ""}}));
}

TEST_F(CopyTreeFailureTest, MovedFilesThatCannotMoveAreCopiedAndAFailureStillPutsEveryFileBack) {
  const auto before = Snapshot(root_ / "target");
  for (int failing = 1; failing <= 6; ++failing) {
    TempTreeFileSystem files;
    files.noMovesFrom = Windows("source");
    files.failCopy = failing;
    EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Moved}), CopyOutcome::PutBack)
        << failing;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << "copy " << failing << " failed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << failing;
  }
  TempTreeFileSystem files;
  files.noMovesFrom = Windows("source");
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Moved}), CopyOutcome::Copied);
  EXPECT_EQ(files.copies, 6);
  EXPECT_EQ(Read("target/c.txt"), "new c");
}

TEST_F(CopyTreeFailureTest, AFolderWhereAFileGoesStopsTheWholeCopy) {
  fs::create_directories(root_ / "target/c.txt");
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::PutBack);
  EXPECT_EQ(Snapshot(root_ / "target"), before);
}

// An Updater that dies part-way leaves its backup; the next run puts the folder back as it was,
// wherever the end came.
TEST_F(CopyTreeFailureTest, ABackupLeftByAnInterruptedCopyIsPutBack) {
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem measure;
  ASSERT_EQ(CopyTree(measure, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::Copied);
  const int allSteps = measure.steps;
  for (int crash = 1; crash < allSteps; ++crash) {
    fs::remove_all(root_ / "target");
    for (const auto& [name, content] : before) {
      if (name.back() == '/') fs::create_directories(root_ / "target" / name);
      else Write(fs::path("target") / name, content);
    }
    TempTreeFileSystem dying;
    dying.crashAfter = crash;
    (void)CopyTree(dying, Windows("source"), Windows("target"), Windows("backup"));

    TempTreeFileSystem next;
    EXPECT_TRUE(RestoreLeftBackup(next, Windows("target"), Windows("backup"))) << crash;
    const auto after = Snapshot(root_ / "target");
    const bool completed = after.count("n1.txt") && after.at("a.txt") == "new a" && after.at("b.txt") == "new b" &&
                           after.at("c.txt") == "new c" && after.at("data/d.txt") == "new d" &&
                           after.count("newdir/n2.txt");
    EXPECT_TRUE(after == before || completed) << "crash after step " << crash << ": half installed";
    EXPECT_FALSE(fs::exists(root_ / "backup")) << crash;
  }
}

TEST_F(CopyTreeTest, NoBackupIsNothingToRestore) {
  Write("target/a.txt", "a");
  TempTreeFileSystem files;
  EXPECT_TRUE(RestoreLeftBackup(files, Windows("target"), Windows("backup")));
  EXPECT_EQ(Read("target/a.txt"), "a");
}

// The Updater's own folder inside the program folder holds the live journal, the backup, the
// unpacked files and update.exe itself: nothing of an archive is written there, in any case of
// its name, and nothing else is touched when an archive tries.
TEST_F(CopyTreeTest, NothingIsWrittenIntoTheOwnFolder) {
  struct Case { const char* own; const char* entry; };
  const Case cases[] = {
      {"升级文件", "升级文件/update.exe"},
      {"升级文件", "升级文件/e_backup/journal.txt"},
      {"升级文件", "升级文件/e_update/x.txt"},
      {"升级文件", "升级文件"},             // a file named like the folder
      {"Updates", "UPDATES/update.exe"},  // ASCII letters in another case are the same name
      {"Updates", "updates/sub/x"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "source");
    fs::remove_all(root_ / "target");
    Write(fs::path("source") / "a-new-file.txt", "harmless");
    Write(fs::path("source") / fs::u8path(c.entry), "into the own folder");
    Write(fs::path("target") / fs::u8path(c.own) / "update.exe", "the running Updater");
    Write("target/keep.txt", "kept");
    const auto before = Snapshot(root_ / "target");
    TempTreeFileSystem files;
    EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"),
                       {SourceFiles::Kept, reinterpret_cast<const char*>(fs::u8path(c.own).u8string().c_str())}),
              CopyOutcome::Refused)
        << c.entry;
    EXPECT_EQ(Snapshot(root_ / "target"), before) << c.entry;
    EXPECT_FALSE(fs::exists(root_ / "backup")) << c.entry;
  }
  // A name that only begins like the own folder is another folder.
  fs::remove_all(root_ / "source");
  Write("source/Updates2/x.txt", "x");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Kept, "Updates"}),
            CopyOutcome::Copied);
  EXPECT_EQ(Read("target/Updates2/x.txt"), "x");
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
    Write(fs::path("source") / c.entry, "from the archive");
    Write("target/longname.dat", "an existing file");
    Write("target/datafolder/old.txt", "in an existing folder");
    Write("target/program-file.exe", "the program");
    Write("target/readme.txt", "old readme");
    const auto before = Snapshot(root_ / "target");
    TempTreeFileSystem files;
    for (const auto& [alias, name] : {std::pair{"LONGNA~1.DAT", "longname.dat"}, {"DATAFO~1", "datafolder"},
                                      {"PROGRA~1.EXE", "program-file.exe"}, {"README.TXT", "readme.txt"}}) {
      files.aliases[Windows(fs::path("target") / alias)] = Windows(fs::path("target") / name);
    }
    const CopyOutcome outcome = CopyTree(files, Windows("source"), Windows("target"), Windows("backup"));
    if (c.refused) {
      EXPECT_EQ(outcome, CopyOutcome::Refused) << c.entry;
      EXPECT_EQ(Snapshot(root_ / "target"), before) << c.entry;
    } else {
      EXPECT_EQ(outcome, CopyOutcome::Copied) << c.entry;
    }
    EXPECT_FALSE(fs::exists(root_ / "backup")) << c.entry;
  }
  EXPECT_EQ(Read("target/brand-new.dat"), "from the archive");
}

// A journal line is acted on only when its path is one the copy could have written. A line that
// reaches outside the program folder, names a drive or a stream, starts at a root or lands in the
// own folder is left alone, and the backup with its journal stays (the undo is not whole).
TEST_F(CopyTreeTest, AJournalLineOutsideTheProgramFolderIsNeverActedOn) {
  const char* lines[] = {
      "new\t..\\victim.txt",       "new\tsub\\..\\..\\victim.txt", "new\ta/../../victim.txt",
      "new\t\\victim.txt",         "new\t/victim.txt",                "moved\t..\\victim.txt",
      "new\tC:\\victim.txt",       "new\tvictim.txt:stream",          "new\t升级文件\\update.exe",
      "folder\t..",                 "new\t",                           "new\tNUL",
      "new\tvictim.txt.",            "something\tkeep.txt",             "no tab at all",
  };
  for (const char* line : lines) {
    fs::remove_all(root_ / "target");
    fs::remove_all(root_ / "backup");
    Write("victim.txt", "outside the program folder");
    Write("target/victim.txt", "inside, named in a crafted line");
    Write("target/升级文件/update.exe", "the Updater");
    Write("target/keep.txt", "kept");
    Write("target/added.txt", "a new file of the interrupted copy");
    Write("backup/journal.txt", std::string("new\tadded.txt\r\n") + line + "\r\n");
    TempTreeFileSystem files;
    EXPECT_FALSE(RestoreLeftBackup(files, Windows("target"), Windows("backup"), "升级文件")) << line;
    EXPECT_EQ(Read("victim.txt"), "outside the program folder") << line;
    EXPECT_EQ(Read("target/victim.txt"), "inside, named in a crafted line") << line;
    EXPECT_EQ(Read("target/升级文件/update.exe"), "the Updater") << line;
    EXPECT_EQ(Read("target/keep.txt"), "kept") << line;
    EXPECT_FALSE(fs::exists(root_ / "target/added.txt")) << line << ": the lines that are the copy's are undone";
    EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << line;
  }
}

// A journal line is checked component by component as an archive's entry is: a component that is
// a short 8.3 alias of another name (the own folder's among them) or a link is not acted on, as
// the copy could never have written through it.
TEST_F(CopyTreeTest, AJournalLineThroughAnAliasOrALinkIsNeverActedOn) {
  struct Case { const char* line; const char* spared; };
  const Case cases[] = {
      {"new\tUPDATE~1\\update.exe", "target/升级文件/update.exe"},  // the own folder's short name
      {"new\tLONGNA~1.DAT", "target/longname.dat"},                  // a file's short name
      {"new\tDATAFO~1\\old.txt", "target/datafolder/old.txt"},      // a folder's short name on the way
      {"new\tlinked\\victim.txt", "elsewhere/victim.txt"},          // a link out of the program folder
      {"moved\tlinked\\victim.txt", "elsewhere/victim.txt"},
  };
  for (const Case& c : cases) {
    Clear({"target", "backup", "elsewhere"});
    Write("target/升级文件/update.exe", "the Updater");
    Write("target/longname.dat", "an existing file");
    Write("target/datafolder/old.txt", "in an existing folder");
    Write("elsewhere/victim.txt", "outside the program folder");
    Write("backup/files/linked/victim.txt", "what a crafted backup would put there");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "target" / "linked");
    Write("target/added.txt", "a new file of the interrupted copy");
    Write("backup/journal.txt", std::string("new\tadded.txt\r\n") + c.line + "\r\n");
    TempTreeFileSystem files;
    for (const auto& [alias, name] : {std::pair{"UPDATE~1", "升级文件"}, {"LONGNA~1.DAT", "longname.dat"},
                                      {"DATAFO~1", "datafolder"}}) {
      files.aliases[Windows(fs::path("target") / alias)] = Windows(fs::path("target") / name);
    }
    const std::string spared = Read(c.spared);
    EXPECT_FALSE(RestoreLeftBackup(files, Windows("target"), Windows("backup"), "升级文件")) << c.line;
    EXPECT_TRUE(fs::exists(root_ / c.spared)) << c.line;
    EXPECT_EQ(Read(c.spared), spared) << c.line;
    EXPECT_FALSE(fs::exists(root_ / "target/added.txt")) << c.line << ": the lines that are the copy's are undone";
    EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << c.line;
  }
}

// A backup left by an earlier copy is put back before the new archive's names are checked: the
// file it brings back is then seen, and a short name that reaches it is refused.
TEST_F(CopyTreeTest, ALeftBackupIsPutBackBeforeTheNamesAreChecked) {
  Write("target/readme.txt", "old readme");
  // The earlier copy moved longname.dat into the backup and ended before it placed the new one.
  Write("backup/files/longname.dat", "an existing file");
  Write("backup/journal.txt", "moved\tlongname.dat\r\n");
  Write("source/LONGNA~1.DAT", "from the archive");
  TempTreeFileSystem files;
  files.aliases[Windows("target/LONGNA~1.DAT")] = Windows("target/longname.dat");
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::Refused);
  EXPECT_EQ(Read("target/longname.dat"), "an existing file");
  EXPECT_FALSE(fs::exists(root_ / "backup")) << "the left backup was put back whole";
}

// A place that is a link is not written through, as an archive's entry.
TEST_F(CopyTreeTest, AnEntryThroughALinkIsRefused) {
  Write("elsewhere/victim.txt", "outside the program folder");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "target" / "linked");
  Write("source/linked/victim.txt", "from the archive");
  TempTreeFileSystem files;
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::Refused);
  EXPECT_EQ(Read("elsewhere/victim.txt"), "outside the program folder");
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
    Clear({"target", "backup", "elsewhere"});
    Write("target/data/x.dat", "the program's file");
    Write("elsewhere/x.dat", "outside the program folder");
    Write("elsewhere/data/x.dat", "outside the program folder");
    Write("elsewhere/files/data/x.dat", "outside the program folder");
    Write("elsewhere/journal.txt", c.journal);
    fs::create_directories((root_ / c.link).parent_path());
    fs::create_directory_symlink(root_ / "elsewhere", root_ / c.link);
    if (std::string(c.link) != "backup") Write("backup/journal.txt", c.journal);
    const auto elsewhere = Snapshot(root_ / "elsewhere");
    TempTreeFileSystem files;
    EXPECT_FALSE(RestoreLeftBackup(files, Windows("target"), Windows("backup"), "升级文件")) << c.name;
    EXPECT_EQ(Snapshot(root_ / "elsewhere"), elsewhere) << c.name;
    EXPECT_EQ(Read("target/data/x.dat"), "the program's file") << c.name;
    // A copy meets the same backup first, and copies nothing while it cannot be put back.
    Write("source/new.txt", "from the archive");
    EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::NotPutBack)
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
  EXPECT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Moved}),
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
    Clear({"target", "backup", "source"});
    Write("target/readme.txt", "old readme");
    Write("source/readme.txt", "new readme");
    TempTreeFileSystem files;
    ASSERT_EQ(CopyTree(files, Windows("source"), Windows("target"), Windows("backup"), {SourceFiles::Kept, "", true}),
              CopyOutcome::Copied);
    files.heldOpen = c.heldForPauses > 0 ? Windows("backup/journal.txt") : "";
    files.readOnlyAppends = c.appendsFail;
    struct Pauses { TempTreeFileSystem* files; int count; int letGoAfter; } pauses{&files, 0, c.heldForPauses};
    const FinishRetry retry{10, [](void* context) {
                              auto* p = static_cast<Pauses*>(context);
                              if (++p->count == p->letGoAfter) p->files->heldOpen.clear();
                            }, &pauses};
    EXPECT_EQ(FinishCopy(files, Windows("backup"), retry), c.final) << c.name;
    EXPECT_EQ(pauses.count, c.pauses) << c.name;
    files.heldOpen.clear();  // the next start, the holder gone
    files.readOnlyAppends = false;
    EXPECT_TRUE(RestoreLeftBackup(files, Windows("target"), Windows("backup"))) << c.name;
    EXPECT_EQ(Read("target/readme.txt"), c.final ? "new readme" : "old readme") << c.name;
    EXPECT_FALSE(fs::exists(root_ / "backup")) << c.name;
  }
}

TEST(IsJournalPath, OnlyPathsTheCopyCouldHaveWritten) {
  struct Case { const char* path; bool accepted; };
  const Case cases[] = {
      {"", true},                     {"a.txt", true},              {"data\\maps\\a.map", true},
      {".cfg", true},                 {"誠\\a.txt", true},          // a trail byte 0x5C is no separator
      {"..\\victim.txt", false},      {"a\\..\\b", false},          {"\\victim.txt", false},
      {"/victim.txt", false},         {"a/b", false},               {"C:\\x", false},
      {"C:x", false},                 {"a:b", false},               {"a\\\\b", false},
      {".\\a", false},               {"a\\", false},              {"升级文件\\update.exe", false},
      {"升级文件", false},            {"CON", false},               {"a.", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsJournalPath(c.path, "升级文件"), c.accepted) << c.path;
}

// A copy that fails and cannot undo all of it says so, and its backup keeps the journal; so does a
// backup left by an earlier copy that cannot be put back: the next copy neither deletes it nor
// copies over it, and a later restore that can put it back does.
TEST_F(CopyTreeFailureTest, AnUndoThatFailsKeepsTheBackupAndItsJournal) {
  const auto before = Snapshot(root_ / "target");
  TempTreeFileSystem failing;
  failing.failCopy = 3;                          // a.txt and b.txt are replaced by then
  failing.noMovesTo = Windows("target/a.txt");  // and a.txt cannot be put back
  EXPECT_EQ(CopyTree(failing, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::NotPutBack);
  ASSERT_TRUE(fs::exists(root_ / "backup/journal.txt"));
  EXPECT_EQ(Read("backup/files/a.txt"), "old a");

  TempTreeFileSystem stillHeld;
  stillHeld.noMovesTo = Windows("target/a.txt");
  EXPECT_EQ(CopyTree(stillHeld, Windows("source"), Windows("target"), Windows("backup")), CopyOutcome::NotPutBack);
  EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt")) << "never deleted while it holds the old files";
  EXPECT_EQ(Read("backup/files/a.txt"), "old a");
  EXPECT_FALSE(RestoreLeftBackup(stillHeld, Windows("target"), Windows("backup")));
  EXPECT_TRUE(fs::exists(root_ / "backup/journal.txt"));

  TempTreeFileSystem released;
  EXPECT_TRUE(RestoreLeftBackup(released, Windows("target"), Windows("backup")));
  EXPECT_EQ(Snapshot(root_ / "target"), before);
  EXPECT_FALSE(fs::exists(root_ / "backup"));
}

}  // namespace
}  // namespace ravkit::install
