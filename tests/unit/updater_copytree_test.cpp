/*
 * Runs CopyTree against real folders below the system's temporary directory and checks what
 * arrives in the target. CopyTree sees only the TreeFileSystem interface: the adapter here turns
 * its backslash paths into native ones, performs the operation with std::filesystem and counts
 * message pumps. The fixture gives each test its own root with an empty source and target, and its
 * helpers fill and read that tree directly, so the checks do not pass through the adapter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "updater/CopyTree.h"

namespace ravkit::updater {
namespace {

namespace fs = std::filesystem;

// CopyTree's file operations on a real temporary tree; "\" paths become native ones.
class TempTreeFileSystem : public TreeFileSystem {
 public:
  void ProcessPendingMessages() override { ++pumps; }
  std::vector<std::string> ListFiles(const std::string& pattern) override { return List(pattern, false); }
  // Puts "." and ".." first for a folder that exists, as a Windows directory search reports them,
  // so CopyTree has to skip them: following "." would list the same folder again without end. A
  // missing folder yields an empty list.
  std::vector<std::string> ListFolders(const std::string& pattern) override {
    std::vector<std::string> names = List(pattern, true);
    if (fs::is_directory(Native(Folder(pattern)))) names.insert(names.begin(), {".", ".."});
    return names;
  }
  // Makes one level only, so the parent must exist. The result is false for a folder that is
  // already there as well as for a failure.
  bool CreateFolder(const std::string& path) override {
    std::error_code error;
    return fs::create_directory(Native(path), error);
  }
  bool CopyFileOver(const std::string& from, const std::string& to) override {
    std::error_code error;
    return fs::copy_file(Native(from), Native(to), fs::copy_options::overwrite_existing, error);
  }

  int pumps = 0;

 private:
  static fs::path Native(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }
  // Cuts the three characters of "*.*" and keeps the separator: "\x\source\*.*" gives
  // "\x\source\".
  static std::string Folder(const std::string& pattern) {
    EXPECT_EQ(pattern.substr(pattern.size() - 3), "*.*");
    return pattern.substr(0, pattern.size() - 3);
  }
  std::vector<std::string> List(const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    std::error_code error;
    // With the error code passed, a folder that cannot be opened gives an empty range instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(Native(Folder(pattern)), error)) {
      if (entry.is_directory() == folders) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting makes each run visit names alike.
    std::sort(names.begin(), names.end());
    return names;
  }
};

class CopyTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("updater_copytree_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "source");
    fs::create_directories(root_ / "target");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const fs::path& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as empty text, so comparing with non-empty content also
  // proves that the file exists.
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
  CopyTree(files, Windows("source"), Windows("target"));

  EXPECT_EQ(Read("target/Ravkit.exe"), "new exe");
  EXPECT_EQ(Read("target/.config"), "dot file");
  EXPECT_EQ(Read("target/data/maps/a.map"), "map");
  EXPECT_EQ(Read("target/data/b.ini"), "ini");
  EXPECT_EQ(Read("target/keep.txt"), "kept");
  EXPECT_TRUE(fs::is_directory(root_ / "target/empty"));
  // A folder with a leading dot is made but not entered, while the file .config is copied.
  // Entering .cache and .cache/deeper would raise the pump count to 6.
  EXPECT_TRUE(fs::is_directory(root_ / "target/.cache"));
  EXPECT_TRUE(fs::is_empty(root_ / "target/.cache"));
  // One message pump per folder visited: source, data, data/maps, empty.
  EXPECT_EQ(files.pumps, 4);
}

TEST_F(CopyTreeTest, CreatesAMissingTargetAndAcceptsTrailingBackslashes) {
  Write("source/a.txt", "a");
  Write("source/sub/b.txt", "b");
  TempTreeFileSystem files;
  CopyTree(files, Windows("source") + "\\", Windows("target/new") + "\\");
  EXPECT_EQ(Read("target/new/a.txt"), "a");
  EXPECT_EQ(Read("target/new/sub/b.txt"), "b");
}

// The target must stay absent even for the existing empty source, whose listing still holds "."
// and "..".
TEST_F(CopyTreeTest, AnEmptyOrMissingSourceCopiesNothing) {
  TempTreeFileSystem files;
  CopyTree(files, Windows("source"), Windows("target/never"));
  CopyTree(files, Windows("missing"), Windows("target/never"));
  EXPECT_FALSE(fs::exists(root_ / "target/never"));
}

TEST_F(CopyTreeTest, AFileThatCannotBeReplacedDoesNotStopTheCopy) {
  Write("source/a.txt", "new a");
  Write("source/b.txt", "new b");
  // Copying onto a folder fails, and a.txt is listed before b.txt, so the failure comes ahead of
  // the copy that must still happen.
  fs::create_directories(root_ / "target/a.txt");  // a folder where a file should go
  TempTreeFileSystem files;
  CopyTree(files, Windows("source"), Windows("target"));
  EXPECT_TRUE(fs::is_directory(root_ / "target/a.txt"));
  EXPECT_EQ(Read("target/b.txt"), "new b");
}

}  // namespace
}  // namespace ravkit::updater
