// The archive as the Updater unpacks it, read from memory and written into memory: what is written
// of a good archive, and that a broken or hostile one fails as a whole, with nothing of it written
// where the rule says so. The archives are made here with minizip's writer, then changed byte by
// byte where a case needs a header that no writer makes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "IconvWide.h"
#include "common/WideUtf8.h"
#include "install/ZipEntryPath.h"
#include "updater/ArchiveUnpack.h"

namespace ravkit::updater {
namespace {

using fakes::U8;

constexpr std::uint64_t kLargestDownload = 256ull << 20;

struct Entry {
  std::string name;  // as stored: UTF-8 when flags has 0x800, else the bytes of the name
  std::string data;
  unsigned long flags = 0;
  bool stored = false;
};

std::string MakeZip(const std::vector<Entry>& entries) {
  // A file of this process's own: the tests run as processes side by side.
  std::string name = (std::filesystem::temp_directory_path() / "ravkit-archive-XXXXXX").string();
  const int fd = ::mkstemp(name.data());
  EXPECT_GE(fd, 0);
  ::close(fd);
  const std::filesystem::path path = name;
  zipFile zip = ::zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(zip, nullptr);
  for (const Entry& e : entries) {
    zip_fileinfo info{};
    const int method = e.stored ? 0 : Z_DEFLATED;
    EXPECT_EQ(::zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                        e.stored ? 0 : 6, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                        0, 0, e.flags, 0),
              ZIP_OK);
    if (!e.data.empty()) {
      EXPECT_EQ(::zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
    }
    EXPECT_EQ(::zipCloseFileInZip(zip), ZIP_OK);
  }
  EXPECT_EQ(::zipClose(zip, nullptr), ZIP_OK);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::uint32_t Read16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

void Write32(std::string& b, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(value >> (8 * i));
}

// Changes a field of the entry `name` in its local header and in the central directory alike:
// localAt and centralAt are the field's offsets in each header.
void ChangeHeaders(std::string& zip, const std::string& name, std::size_t localAt, std::size_t centralAt,
                   const std::function<void(std::string&, std::size_t)>& change) {
  int changed = 0;
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos; at = zip.find("PK\x03\x04", at + 4)) {
    if (zip.compare(at + 30, name.size(), name) == 0 && Read16(zip, at + 26) == name.size()) {
      change(zip, at + localAt);
      ++changed;
      break;
    }
  }
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
    if (zip.compare(at + 46, name.size(), name) == 0 && Read16(zip, at + 28) == name.size()) {
      change(zip, at + centralAt);
      ++changed;
      break;
    }
  }
  ASSERT_EQ(changed, 2) << name;
}

// The entry declares `size` unpacked bytes; its data and CRC stay as they were.
std::string DeclareSize(std::string zip, const std::string& name, std::uint32_t size) {
  ChangeHeaders(zip, name, 22, 24, [size](std::string& b, std::size_t at) { Write32(b, at, size); });
  return zip;
}

std::string FlagEncrypted(std::string zip, const std::string& name) {
  ChangeHeaders(zip, name, 6, 8, [](std::string& b, std::size_t at) { b[at] = static_cast<char>(b[at] | 0x01); });
  return zip;
}

// The byte `at` of the entry's stored name becomes `byte`, in both headers.
std::string ChangeNameByte(std::string zip, const std::string& name, std::size_t at, char byte) {
  ChangeHeaders(zip, name, 30 + at, 46 + at, [byte](std::string& b, std::size_t i) { b[i] = byte; });
  return zip;
}

// The unpack folder in memory. Paths as the Updater writes them: wide, components joined by "\".
// An unmarked name is read as GBK by iconv, as the system reads code page 936.
class FolderInMemory final : public UnpackFolder {
 public:
  std::map<std::wstring, std::string> files;
  std::set<std::wstring> folders;
  // Where the file system makes 8.3 names: a short name and the long name it reaches.
  std::map<std::wstring, std::wstring> shortNames;
  std::uint64_t diskLeft = UINT64_MAX;
  bool flushFails = false;  // the data written, but not put on the disk
  std::uint64_t written = 0;

  std::optional<std::wstring> WideFromGbk(std::string_view gbk) const override { return fakes::WideFromGbk(gbk); }
  bool NamedAsWritten(const std::wstring& relative) override {
    for (std::size_t end = 0; end != std::wstring::npos;) {
      end = relative.find(L'\\', end + 1);
      const std::wstring prefix = relative.substr(0, end);
      const auto alias = shortNames.find(prefix);
      if (alias != shortNames.end() && (files.count(alias->second) || folders.count(alias->second))) return false;
    }
    return true;
  }
  bool CreateFolders(const std::wstring& relative) override {
    for (std::size_t end = 0; end != std::wstring::npos;) {
      end = relative.find(L'\\', end + 1);
      if (files.count(relative.substr(0, end))) return false;
      folders.insert(relative.substr(0, end));
    }
    return true;
  }
  bool Begin(const std::wstring& relative) override {
    if (folders.count(relative)) return false;
    current_ = relative;
    files[current_].clear();
    return true;
  }
  bool Write(const char* data, std::size_t size) override {
    if (size > diskLeft) return false;
    diskLeft -= size;
    written += size;
    files[current_].append(data, size);
    return true;
  }
  bool Finish() override {
    current_.clear();
    return !flushFails;
  }

 private:
  std::wstring current_;
};

bool Unpack(const std::string& zip, FolderInMemory& folder) {
  ArchiveInMemory bytes(zip.data(), zip.size());
  return UnpackArchive(bytes, folder, kLargestDownload);
}

// Every entry under its own name, wide: UTF-8 where the archive marks the name so, GBK where it
// does not, whatever the system's code page; a marked name may be in any script.
TEST(UnpackArchive, WritesEveryEntryUnderTheNameItsArchiveMeans) {
  const std::string big(300'000, 'x');
  const std::string zip = MakeZip({
      {"readme.txt", "read me"},
      {"data/new.dat", big},
      {"maps/", ""},                                      // a folder entry: only the folder
      {"deep/er/than/one.bin", "\x01\x02", 0, true},      // folders above a file are made
      {U8(u8"存档/说明.txt"), "utf-8 named", 0x800},       // marked UTF-8
      {U8(u8"한국어/설정.ini"), "korean", 0x800},            // no GBK form, and none needed
      {U8(u8"\U0001F600.txt"), "beyond the 16 bits", 0x800},
      {"\xc8\xce\xce\xf1.txt", "gbk named"},              // not marked: GBK, "任务.txt"
      {"\xd5\x5c\\a.txt", "a trail byte 0x5C"},           // "誠" is D5 5C: one character, then "\"
      {"sub\\back.txt", "a backslash separates too"},
  });
  FolderInMemory folder;
  ASSERT_TRUE(Unpack(zip, folder));
  const std::map<std::wstring, std::string> expected = {
      {L"readme.txt", "read me"},
      {L"data\\new.dat", big},
      {L"deep\\er\\than\\one.bin", "\x01\x02"},
      {L"存档\\说明.txt", "utf-8 named"},
      {L"한국어\\설정.ini", "korean"},
      {L"\U0001F600.txt", "beyond the 16 bits"},
      {L"任务.txt", "gbk named"},
      {L"誠\\a.txt", "a trail byte 0x5C"},
      {L"sub\\back.txt", "a backslash separates too"},
  };
  EXPECT_EQ(folder.files, expected);
  for (const wchar_t* made : {L"data", L"maps", L"deep", L"deep\\er", L"deep\\er\\than", L"sub", L"存档", L"한국어", L"誠"}) {
    EXPECT_TRUE(folder.folders.count(made)) << Utf8FromWide(made);
  }
}

// How a stored name is read: UTF-8 when marked, code page 936 when not, and nothing when the
// bytes are not valid in that encoding. Never the other encoding, never a best fit.
TEST(ZipEntryName, MarkedUtf8UnmarkedGbkAndNothingElse) {
  struct Case { const char* what; std::string stored; bool marked; std::optional<std::wstring> name; };
  const Case cases[] = {
      {"marked, Chinese", U8(u8"存档.txt"), true, L"存档.txt"},
      {"marked, Korean", U8(u8"설정.ini"), true, L"설정.ini"},
      {"marked, ASCII", "a/b.txt", true, L"a/b.txt"},
      {"unmarked, GBK", "\xb4\xe6\xb5\xb5.txt", false, L"存档.txt"},
      {"unmarked, ASCII", "a/b.txt", false, L"a/b.txt"},
      {"unmarked, UTF-8 bytes that are GBK too: read as GBK", U8(u8"说明"), false, L"璇存槑"},
      {"marked, GBK bytes", "\xb4\xe6\xb5\xb5.txt", true, std::nullopt},
      {"marked, an overlong slash", "\xc0\xaf.txt", true, std::nullopt},
      {"marked, a surrogate", "\xed\xa0\x80.txt", true, std::nullopt},
      {"marked, cut short", "a\xe4\xb8", true, std::nullopt},
      {"unmarked, a lead byte before a dot", "\x81.txt", false, std::nullopt},
      {"unmarked, a lead byte at the end", "a\x81", false, std::nullopt},
      {"unmarked, 0xFF", "\xff.txt", false, std::nullopt},
  };
  const fakes::IconvGbk gbk;
  for (const Case& c : cases) EXPECT_EQ(install::ZipEntryName(c.stored, c.marked, gbk), c.name) << c.what;
}

// Each archive fails as a whole; `written` says whether any of its bytes may have been written
// before the failure was found (then the caller empties the unpack folder), or none may.
TEST(UnpackArchive, ABrokenOrHostileArchiveFailsAsAWhole) {
  const std::string first = "a harmless first entry";
  const std::string good = MakeZip({{"readme.txt", std::string(50'000, 'r')}, {"data/new.dat", "new"}});
  std::string corrupt = MakeZip({{"readme.txt", [] {
                                    std::string noise;
                                    for (int i = 0; i < 50'000; ++i) noise += static_cast<char>((i * 7919) >> 3);
                                    return noise;
                                  }()},
                                 {"data/new.dat", "new"}});
  for (std::size_t i = 200; i < 260; ++i) corrupt[i] = 0;  // inside the first entry's compressed data
  std::vector<Entry> many;
  for (int i = 0; i < 65'536; ++i) many.push_back({"many/" + std::to_string(i), "", 0, true});

  struct Case {
    const char* what;
    std::string zip;
    bool nothingWritten;
  };
  const Case cases[] = {
      {"not a zip", "<html><body>this is not an archive</body></html>", true},
      {"empty", "", true},
      {"cut off before its central directory", good.substr(0, good.size() / 2), true},
      {"compressed data changed", corrupt, false},
      {"a name up the tree", MakeZip({{"readme.txt", first}, {"../evil.txt", "x"}}), false},
      {"a name up the tree, backslashes", MakeZip({{"readme.txt", first}, {"..\\..\\evil.txt", "x"}}), false},
      {"a name up the tree, in the middle", MakeZip({{"readme.txt", first}, {"data/../../../evil.txt", "x"}}), false},
      {"a drive letter", MakeZip({{"readme.txt", first}, {"C:/evil.txt", "x"}}), false},
      {"an absolute name", MakeZip({{"readme.txt", first}, {"/evil-absolute.txt", "x"}}), false},
      {"a device name with an extension", MakeZip({{"readme.txt", first}, {"data/NUL.txt", "x"}}), false},
      {"a device name", MakeZip({{"readme.txt", first}, {"aux", "x"}}), false},
      {"a trailing dot", MakeZip({{"readme.txt", first}, {"Ravkit.exe.", "x"}}), false},
      {"a trailing space", MakeZip({{"readme.txt", first}, {"b ", "x"}}), false},
      {"a name flagged UTF-8 that is not", MakeZip({{"readme.txt", first}, {"\xff\xfe.txt", "x", 0x800}}), false},
      {"a name flagged UTF-8 that is GBK", MakeZip({{"readme.txt", first}, {"\xc8\xce\xce\xf1.txt", "x", 0x800}}), false},
      {"a name not flagged that is no GBK", MakeZip({{"readme.txt", first}, {"victim\x81.txt", "x"}}), false},
      {"a UTF-8 device name", MakeZip({{"readme.txt", first}, {U8(u8"COM\u00B9.txt"), "x", 0x800}}), false},
      {"a zero inside a name",
       ChangeNameByte(MakeZip({{"readme.txt", first}, {"victim.txt.exe", "x"}}), "victim.txt.exe", 10, '\0'), false},
      {"an encrypted entry", FlagEncrypted(MakeZip({{"readme.txt", first}, {"secret.txt", "x"}}), "secret.txt"), false},
      // More than 4 x the largest download declared in all: refused before anything is written.
      {"declares too much in all",
       DeclareSize(DeclareSize(MakeZip({{"readme.txt", "small"}, {"data/big1.bin", std::string(1000, 'x')},
                                        {"data/big2.bin", std::string(1000, 'y')}}),
                               "data/big1.bin", 600'000'000),
                   "data/big2.bin", 600'000'000),
       true},
      {"an entry shorter than it declares", DeclareSize(MakeZip({{"readme.txt", "ten bytes!"}}), "readme.txt", 1'000'000),
       false},
      {"an entry that inflates past its size",
       DeclareSize(MakeZip({{"readme.txt", std::string(20'000'000, '\0')}}), "readme.txt", 1000), false},
      {"65536 entries", MakeZip(many), true},
  };
  for (const Case& c : cases) {
    FolderInMemory folder;
    EXPECT_FALSE(Unpack(c.zip, folder)) << c.what;
    if (c.nothingWritten) {
      EXPECT_TRUE(folder.files.empty() && folder.folders.empty()) << c.what;
    }
    for (const auto& [path, data] : folder.files) {
      EXPECT_EQ(path.find(L".."), std::wstring::npos) << c.what;
      EXPECT_EQ(path.find(L':'), std::wstring::npos) << c.what;
      EXPECT_NE(path, L"evil.txt") << c.what;
      EXPECT_EQ(path.find(L"victim"), std::wstring::npos) << c.what;
    }
    // An entry that inflates past its declared size is stopped at that size, not at the disk's end.
    EXPECT_LE(folder.written, 1'000'000u) << c.what;
  }
}

// Where the file system makes 8.3 names, a later entry named by an earlier one's short name would
// be written over it: refused.
TEST(UnpackArchive, ALaterEntryNamedByAnEarlierOnesShortNameIsRefused) {
  const std::string zip = MakeZip({{"longname-settings.dat", "the entry the archive names"},
                                   {"LONGNA~1.DAT", "written over it through its short name"}});
  FolderInMemory folder;
  folder.shortNames[L"LONGNA~1.DAT"] = L"longname-settings.dat";
  EXPECT_FALSE(Unpack(zip, folder));
  EXPECT_EQ(folder.files[L"longname-settings.dat"], "the entry the archive names");

  // Without the earlier entry the short name reaches nothing and is an entry like any other.
  FolderInMemory alone;
  alone.shortNames[L"LONGNA~1.DAT"] = L"longname-settings.dat";
  EXPECT_TRUE(Unpack(MakeZip({{"LONGNA~1.DAT", "its own file"}}), alone));
}

// A disk that fills up, or a file that cannot be made, fails the whole archive.
TEST(UnpackArchive, AWriteThatFailsFailsTheArchive) {
  const std::string zip = MakeZip({{"readme.txt", "read me"}, {"data/new.dat", std::string(100'000, 'n')}});
  FolderInMemory full;
  full.diskLeft = 50'000;
  EXPECT_FALSE(Unpack(zip, full));

  FolderInMemory unflushed;
  unflushed.flushFails = true;
  EXPECT_FALSE(Unpack(zip, unflushed));

  // A file under a name the archive made a file before, or a file where it made a folder.
  FolderInMemory clash;
  EXPECT_FALSE(Unpack(MakeZip({{"data", "a file"}, {"data/new.dat", "under it"}}), clash));
  FolderInMemory overFolder;
  EXPECT_FALSE(Unpack(MakeZip({{"data/", ""}, {"data", "a file"}}), overFolder));
}

}  // namespace
}  // namespace ravkit::updater
