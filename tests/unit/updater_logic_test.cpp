#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/DownloadAddress.h"
#include "install/FileNameRules.h"
#include "install/InstallPaths.h"
#include "install/ZipEntryPath.h"
#include "updater/CloseQuery.h"
#include "updater/CommandLineItems.h"
#include "updater/EcdsaSignature.h"
#include "updater/ReleaseStatement.h"
#include "updater/ResumeCheck.h"
#include "updater/TransferFigures.h"
#include "updater/TransferNotices.h"
#include "updater/UpdaterTexts.h"
#include "updater/ZipLimits.h"

namespace ravkit::updater {
namespace {

using namespace ravkit::install;

using Items = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheItemRules) {
  struct Case { const char* line; Items items; };
  const Case cases[] = {
      // The line the main program writes.
      {"C:\\游戏\\升级文件\\update.exe 调用凭证 http://h/u.zip 新版 运行 Ravkit.exe u.zip 修正 错误",
       {"调用凭证", "http://h/u.zip", "新版", "运行", "Ravkit.exe", "u.zip", "修正", "错误"}},
      // A quoted own path may hold spaces; quoted items keep theirs and lose the quotes.
      {"\"C:\\我的 游戏\\升级文件\\update.exe\" 调用凭证 \"http://h/a b.zip\" t 运行 R.exe f",
       {"调用凭证", "http://h/a b.zip", "t", "运行", "R.exe", "f"}},
      // An unquoted own path ends at its first space: the rest of it becomes item 1.
      {"C:\\我的 游戏\\update.exe 调用凭证 u t 运行 R.exe f", {"游戏\\update.exe", "调用凭证", "u", "t", "运行", "R.exe", "f"}},
      // Every byte up to 0x20 separates, runs of them too.
      {"x a\tb\r\nc\x01" "d  e", {"a", "b", "c", "d", "e"}},
      // An unquoted item ends before a quote; text after a closing quote starts a new item.
      {"x ab\"c d\"ef", {"ab", "c d", "ef"}},
      // An empty quoted item is an item; an unclosed quote runs to the end.
      {"x \"\" a \"b c", {"", "a", "b c"}},
      // GBK: "誠" is D5 5C, one character whose trail byte is a backslash. A lead byte before a
      // space or a quote is no character with it: the space still separates, the quote still
      // ends the item; 0x80 and 0xFF always stand alone.
      {"x 誠a \x81\x20z \x81\"q", {"誠a", "\x81", "z", "\x81", "q"}},
      {"x \"a\x80\" b \xFF\"c\"", {"a\x80", "b", "\xFF", "c"}},
      // A lead byte at the very end stands alone.
      {"x ab\x81", {"ab\x81"}},
      // Own path only, or nothing at all.
      {"update.exe", {}},
      {"update.exe ", {}},
      {"", {}},
      {"\"C:\\a b\\update.exe\"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.items) << c.line;
}

TEST(CommandLineAccepted, NeedsSixItemsAndTheExactToken) {
  struct Case { Items items; bool accepted; };
  const Case cases[] = {
      {{"调用凭证", "http://h/u", "t", "运行", "R.exe", "f"}, true},
      {{"调用凭证", "http://h/u", "t", "运行", "R.exe", "f", "notes", "more"}, true},
      {{"调用凭证", "http://h/u", "t", "运行", "R.exe"}, false},             // 5 items
      {{"调用凭", "http://h/u", "t", "运行", "R.exe", "f"}, false},           // a byte short
      {{"调用凭证 ", "http://h/u", "t", "运行", "R.exe", "f"}, false},        // a byte more
      {{"http://h/u", "调用凭证", "t", "运行", "R.exe", "f"}, false},         // token not first
      {{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandLineAccepted(c.items), c.accepted) << c.items.size();
  // Any single byte changed is refused.
  const std::string token = text::kCallToken;
  for (std::size_t i = 0; i < token.size(); ++i) {
    std::string changed = token;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(CommandLineAccepted({changed, "http://h/u", "t", "运行", "R.exe", "f"})) << i;
  }
}

// Item 5 is the program the Updater starts at the end: only a plain file name of the program folder.
TEST(CommandLineAccepted, ItemFiveIsOnlyAPlainFileName) {
  struct Case { const char* program; bool accepted; };
  const Case cases[] = {
      {"Ravkit.exe", true},       {"誠.exe", true},           // a trail byte 0x5C is no backslash
      {"a b.exe", true},          {"\x80.exe", true},
      {"", false},                {"..\\evil.exe", false},   {"sub\\Ravkit.exe", false},
      {"sub/Ravkit.exe", false},  {"C:evil.exe", false},      {"C:\\Windows\\evil.exe", false},
      {"\\\\host\\x.exe", false}, {"..", false},            {"a..exe", false},
      {".", false},               {"NUL", false},             {"con.exe", false},
      {"COM1.txt", false},        {"lpt9", false},            {"Ravkit.exe.", false},
      {"Ravkit.exe ", false},     {"\x80\\evil.exe", false}, // "€" then a real backslash
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineAccepted({"调用凭证", "http://h/u", "t", "运行", c.program, "f"}), c.accepted) << c.program;
    EXPECT_EQ(IsPlainFileName(c.program), c.accepted) << c.program;
  }
}

// Item 2 is where the archive comes from: an http or https address, nothing else.
TEST(CommandLineAccepted, ItemTwoIsAnHttpOrHttpsAddress) {
  struct Case { const char* url; bool accepted; };
  const Case cases[] = {
      {"http://h/u.zip", true},       {"https://h/u.zip", true},   {"HTTP://H/U.ZIP", true},
      {"HttpS://h", true},            {"http://", false},          {"https://", false},
      {"file:///C:/u.zip", false},    {"ftp://h/u.zip", false},    {"\\\\host\\u.zip", false},
      {"C:\\u.zip", false},         {"u", false},                {"", false},
      {" http://h/u.zip", false},     {"http:/h/u.zip", false},    {"httpx://h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDownloadAddress(c.url), c.accepted) << c.url;
    EXPECT_EQ(CommandLineAccepted({"调用凭证", c.url, "t", "运行", "R.exe", "f"}), c.accepted) << c.url;
  }
}

// A refusal still starts the program: item 5 of an accepted command line, its own name otherwise.
TEST(CommandLineAccepted, TheProgramStartedAfterARefusal) {
  EXPECT_EQ(ProgramAfterRefusal({"调用凭证", "http://h/u", "t", "运行", "R2.exe", "f"}), "R2.exe");
  EXPECT_EQ(ProgramAfterRefusal({"x", "ftp://h", "t", "运行", "R2.exe", "f"}), "Ravkit.exe");
  // The token missing: every item moves one place down, and item 5 is the archive's file name.
  EXPECT_EQ(ProgramAfterRefusal({"http://h/u", "t", "运行", "R2.exe", "update.zip", "notes"}), "Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal({"x", "u", "t", "运行", "..\\evil.exe", "f"}), "Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal({"x", "u", "t", "运行", "CON"}), "Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal({}), "Ravkit.exe");
}

TEST(FileNameRules, DeviceNamesWithOrWithoutExtension) {
  struct Case { const char* name; bool device; };
  const Case cases[] = {
      {"CON", true},  {"con", true},   {"Nul.txt", true}, {"aux.tar.gz", true}, {"PRN", true},
      {"COM1", true}, {"com9.x", true}, {"LPT1", true},  {"lpt5.dat", true},   {"nul .txt", true},
      {"COM0", false}, {"COM10", false}, {"LPT", false}, {"CONSOLE", false}, {"NULL.txt", false},
      {"a.con", false}, {"x", false},    {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << c.name;
}

TEST(SizeText, ShortestFormWithHalvesAwayFromZero) {
  struct Case { std::int64_t bytes; const char* text; };
  const Case cases[] = {
      {5000, "5K"},      {1234, "1.23K"},   {1235, "1.24K"},   {1234567, "1234.57K"},
      {1500, "1.5K"},    {1005, "1.01K"},   {1004, "1K"},      {0, "0K"},
      {4, "0K"},         {5, "0.01K"},      {999995, "1000K"}, {210000000, "210000K"},
      {-1235, "-1.24K"}, {-4, "0K"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SpeedText, AlwaysTwoDecimals) {
  struct Case { std::int64_t bytes; const char* text; };
  const Case cases[] = {
      {1500, "1.50KB/s"}, {1125, "1.13KB/s"}, {1124, "1.12KB/s"}, {12500, "12.50KB/s"},
      {0, "0.00KB/s"},    {5, "0.01KB/s"},    {4, "0.00KB/s"},    {100000000, "100000.00KB/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedText(c.bytes), c.text) << c.bytes;
}

TEST(ProgressValue, CutsTheFractionAndNeedsAKnownTotal) {
  EXPECT_EQ(ProgressValue(0, 1000), 0);
  EXPECT_EQ(ProgressValue(999, 1000), 99);
  EXPECT_EQ(ProgressValue(1000, 1000), 100);
  EXPECT_EQ(ProgressValue(2, 3), 66);
  EXPECT_EQ(ProgressValue(200000000, 200000001), 99);
  EXPECT_EQ(ProgressValue(5000000000LL, 5000000000LL), 100);  // beyond 32 bits
  EXPECT_EQ(ProgressValue(2000, 1000), 100);
  EXPECT_EQ(ProgressValue(10, -1), std::nullopt);
  EXPECT_EQ(ProgressValue(10, 0), std::nullopt);
}

TEST(NoticeLogLine, EveryCodeOfTheTableAndUnknownOnes) {
  struct Case { int code; const char* line; };
  const Case cases[] = {
      {3, " #传送常量.下载上传开始\r\n"},     {4, " #传送常量.下载上传结束\r\n"},
      {6, " #传送常量.下载数据范围\r\n"},     {7, " #传送常量.下载线程继续下载\r\n"},
      {8, " #传送常量.线程正常结束\r\n"},     {9, " #传送常量.线程异常结束\r\n"},
      {16, " #传送常量.收到数据\r\n"},        {18, " #传送常量.存在同名文件\r\n"},
      {0, "未知消息 0\r\n"},                  {5, "未知消息 5\r\n"},
      {17, "未知消息 17\r\n"},                {-2, "未知消息 -2\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoticeLogLine(c.code), c.line) << c.code;
}

TEST(DecideClose, AllowedWhenEndedOrEmpty) {
  EXPECT_EQ(DecideClose(""), CloseDecision::Allow);
  EXPECT_EQ(DecideClose("执行下载任务1 #传送常量.下载上传开始\r\n #传送常量.下载上传结束\r\n"), CloseDecision::Allow);
  EXPECT_EQ(DecideClose("执行下载任务1"), CloseDecision::AskUser);
  EXPECT_EQ(DecideClose("执行下载任务1 #传送常量.下载上传开始\r\n #传送常量.线程异常结束\r\n"), CloseDecision::AskUser);
}

TEST(SafeZipEntryPath, NothingLeavesTheUnpackFolder) {
  struct Case { const char* name; bool accepted; const char* path; bool folder; };
  const Case cases[] = {
      {"Ravkit.exe", true, "Ravkit.exe", false},
      {"data/maps/a.map", true, "data\\maps\\a.map", false},
      {"data\\maps\\a.map", true, "data\\maps\\a.map", false},
      {"data/", true, "data", true},
      {".hidden/", true, ".hidden", true},
      {".hidden/x.txt", true, ".hidden\\x.txt", false},
      {"./a//b/./c", true, "a\\b\\c", false},
      {"a..b/..c/d", true, "a..b\\..c\\d", false},
      {"誠\\a", true, "誠\\a", false},           // D5 5C: one character, then a separator
      {"\x81\\", true, "\x81\\", false},         // 0x5C as a trail byte is no separator
      {"../evil.txt", false, "", false},
      {"..\\evil.txt", false, "", false},
      {"a/../../evil.txt", false, "", false},
      {"a/..", false, "", false},
      {"a\\..\\b", false, "", false},
      {"/etc/evil", false, "", false},
      {"\\Windows\\evil.dll", false, "", false},
      {"\\\\server\\share\\x", false, "", false},
      {"C:\\evil.txt", false, "", false},
      {"c:evil.txt", false, "", false},
      {"a/b:stream", false, "", false},
      {"", false, "", false},
      {"./", false, "", false},
      {"/", false, "", false},
      // Devices, with or without extension, in any component, and names Windows would change.
      {"NUL", false, "", false},
      {"data/con.txt", false, "", false},
      {"COM1/a.txt", false, "", false},
      {"lpt9.dat", false, "", false},
      {"a/aux", false, "", false},
      {"d..", false, "", false},
      {"Ravkit.exe.", false, "", false},
      {"Ravkit.exe ", false, "", false},
      {"folder. /a.txt", false, "", false},
      {"folder./a.txt", false, "", false},
      {"CONSOLE.txt", true, "CONSOLE.txt", false},
      {"com10", true, "com10", false},
  };
  for (const Case& c : cases) {
    const auto target = SafeZipEntryPath(c.name);
    ASSERT_EQ(target.has_value(), c.accepted) << c.name;
    if (!target) continue;
    EXPECT_EQ(target->relativePath, c.path) << c.name;
    EXPECT_EQ(target->isFolder, c.folder) << c.name;
  }
}

// The statement is read only in its one form: four lines in order, each ending in "\n"; what
// an error page, a bare signature over the archive or a statement cut short holds is no statement.
TEST(ParseReleaseStatement, OnlyTheFourLinesInTheirForm) {
  const std::string sha(64, 'a');
  const std::string head = "ravkit-release\nversion 3.3\nsha256 " + sha + "\n";
  const std::optional<ReleaseStatement> good = ParseReleaseStatement(head + "signature 3045AbCd\n");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->signedPart, head);
  EXPECT_EQ(good->versionText, "3.3");
  EXPECT_EQ(good->sha256Hex, sha);
  EXPECT_EQ(good->signatureDer, (std::vector<std::uint8_t>{0x30, 0x45, 0xab, 0xcd}));

  const std::string bareDer("\x30\x45\x02\x21\x00\xa1", 6);  // a DER signature with no statement
  const char* const refused[] = {
      "",
      "<html>not a signature</html>",
      "ravkit-release\nversion 3.3\nsha256 ",
      "ravkit-release\r\nversion 3.3\r\n",
  };
  for (const char* file : refused) EXPECT_FALSE(ParseReleaseStatement(file)) << file;
  const std::string refusedToo[] = {
      bareDer,
      head + "signature 3045",                                   // the last line not ended
      head + "signature 3045\nmore\n",                          // a line more
      head + "signature 304\n",                                  // half a byte
      head + "signature 30g5\n",                                 // not hexadecimal
      head + "signature \n",                                     // no signature
      "ravkit-release\nversion \nsha256 " + sha + "\nsignature 30\n",       // no version
      "ravkit-release\nversion 3.3\nsha256 " + std::string(64, 'A') + "\nsignature 30\n",  // upper case
      "ravkit-release\nversion 3.3\nsha256 " + std::string(63, 'a') + "\nsignature 30\n",  // 63 digits
      "ravkit-release\nsha256 " + sha + "\nversion 3.3\nsignature 30\n",   // lines in another order
      "ravkit-release\r\nversion 3.3\r\nsha256 " + sha + "\r\nsignature 30\r\n",
      "Ravkit-release\nversion 3.3\nsha256 " + sha + "\nsignature 30\n",
  };
  for (const std::string& file : refusedToo) EXPECT_FALSE(ParseReleaseStatement(file)) << file;
}

// A statement whose signature holds installs only its own archive, only with a version written in
// the release form, and only when newer than the program the Updater belongs to (3.2 here).
TEST(JudgeStatement, TheArchiveTheVersionFormAndNewer) {
  const std::string hash(64, 'a');
  struct Case { const char* version; const char* archive; StatementVerdict verdict; };
  const std::string huge = "1" + std::string(400, '0');
  const Case cases[] = {
      {"3.3", "a", StatementVerdict::Install},
      {"4", "a", StatementVerdict::Install},
      {"3.21", "a", StatementVerdict::Install},
      {"3.3", "b", StatementVerdict::OtherArchive},
      {"3.2", "a", StatementVerdict::NotNewer},
      {"3.1", "a", StatementVerdict::NotNewer},
      {"3.2000001", "a", StatementVerdict::NotNewer},   // within the update check's tolerance
      {"3.10", "a", StatementVerdict::VersionUnreadable},  // would read as 3.1
      {"3.30", "a", StatementVerdict::VersionUnreadable},  // would read as 3.3
      {"3.3.1", "a", StatementVerdict::VersionUnreadable},
      {huge.c_str(), "a", StatementVerdict::VersionUnreadable},  // would read as infinity: newer forever
      {"3.3 ", "a", StatementVerdict::VersionUnreadable},
      {"３.３", "a", StatementVerdict::VersionUnreadable},
  };
  for (const Case& c : cases) {
    ReleaseStatement statement;
    statement.versionText = c.version;
    statement.sha256Hex = hash;
    EXPECT_EQ(JudgeStatement(statement, std::string(64, c.archive[0]), 3.2), c.verdict) << c.version;
  }
}

// Decided before anything is written: how many entries, how much they declare in all (4 x the
// largest download), and whether each entry's data lies within the archive.
TEST(CheckArchiveEntries, EntriesSizesAndDataWithinTheArchive) {
  constexpr std::uint64_t kLimit = 256ull << 20;  // the largest download
  constexpr std::uint64_t kArchive = 1000;
  using Entries = std::vector<ZipEntrySizes>;
  struct Case { const char* what; Entries entries; ArchiveFit fit; };
  const Case cases[] = {
      {"one small entry", {{10, 100, 30}}, ArchiveFit::Fits},
      {"no entries", {}, ArchiveFit::Fits},
      {"exactly 4 x the limit in all", {{10, 2 * kLimit, 30}, {10, 2 * kLimit, 100}}, ArchiveFit::Fits},
      {"one byte more in all", {{10, 2 * kLimit, 30}, {10, 2 * kLimit + 1, 100}}, ArchiveFit::TooLargeInAll},
      {"a sum that would wrap", {{10, UINT64_MAX, 30}, {10, 2, 100}}, ArchiveFit::TooLargeInAll},
      {"data that ends at the archive's end", {{970, 5000, 30}}, ArchiveFit::Fits},
      {"data one byte past the end", {{971, 5000, 30}}, ArchiveFit::EntryBeyondArchive},
      {"data that starts past the end", {{0, 0, 1001}}, ArchiveFit::EntryBeyondArchive},
      {"compressed size that would wrap", {{UINT64_MAX, 5, 30}}, ArchiveFit::EntryBeyondArchive},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckArchiveEntries(c.entries, kArchive, kLimit), c.fit) << c.what;

  const Entries most(kMaxZipEntries, ZipEntrySizes{0, 0, 30});
  EXPECT_EQ(CheckArchiveEntries(most, kArchive, kLimit), ArchiveFit::Fits) << "65,535 entries";
  Entries tooMany = most;
  tooMany.push_back({0, 0, 30});
  EXPECT_EQ(CheckArchiveEntries(tooMany, kArchive, kLimit), ArchiveFit::TooManyEntries) << "65,536 entries";
}

TEST(EntryBudget, StopsAtTheFirstByteBeyondTheDeclaredSizeAndNeedsAllOfIt) {
  EntryBudget exact(10);
  EXPECT_TRUE(exact.Take(4));
  EXPECT_TRUE(exact.Take(6));
  EXPECT_TRUE(exact.Whole());
  EXPECT_FALSE(exact.Take(1)) << "one byte past the declared size";

  EntryBudget bomb(1000);
  EXPECT_TRUE(bomb.Take(999));
  EXPECT_FALSE(bomb.Take(1 << 20));
  EXPECT_FALSE(bomb.Whole());

  EntryBudget shortEntry(1000);
  EXPECT_TRUE(shortEntry.Take(10));
  EXPECT_FALSE(shortEntry.Whole()) << "ended short of its declared size";

  EntryBudget empty(0);
  EXPECT_TRUE(empty.Whole());
  EXPECT_FALSE(empty.Take(1));
}

TEST(RawP256Signature, ReversesAndLeftPads) {
  std::vector<std::uint8_t> r(32), s(31);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(i + 1);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(0xA0 + i);
  const auto raw = RawP256Signature(r, s);
  ASSERT_TRUE(raw);
  EXPECT_EQ((*raw)[0], 32);
  EXPECT_EQ((*raw)[31], 1);
  EXPECT_EQ((*raw)[32], 0);  // s had 31 bytes: one byte of padding
  EXPECT_EQ((*raw)[33], 0xA0 + 30);
  EXPECT_EQ((*raw)[63], 0xA0);

  std::vector<std::uint8_t> withSignByte(r);
  withSignByte.push_back(0);  // DER's zero before a high first byte, as a high-order byte here
  EXPECT_EQ(RawP256Signature(withSignByte, s), raw);

  const std::vector<std::uint8_t> tooLong(33, 0xFF), zero(32, 0);
  EXPECT_FALSE(RawP256Signature(tooLong, s));
  EXPECT_FALSE(RawP256Signature(r, zero));
  EXPECT_FALSE(RawP256Signature({}, s));
}

TEST(ContinuesDownload, OnlyTheExactRemainingRange) {
  struct Case { int status; const char* range; std::int64_t offset, total; bool ok; };
  const Case cases[] = {
      {206, "bytes 100-999/1000", 100, 1000, true},
      {206, " bytes 100-999/1000\r\n", 100, 1000, true},
      {200, "bytes 100-999/1000", 100, 1000, false},  // the whole file again
      {206, "bytes 0-999/1000", 100, 1000, false},    // from the wrong place
      {206, "bytes 100-998/1000", 100, 1000, false},  // not to the end
      {206, "bytes 100-999/2000", 100, 1000, false},  // another file
      {206, "bytes 100-999/*", 100, 1000, false},
      {206, "", 100, 1000, false},
      {206, "bytes 100-999/1000", 100, -1, false},
      {206, "items 100-999/1000", 100, 1000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ContinuesDownload(c.status, c.range, c.offset, c.total), c.ok) << c.range;
}

}  // namespace
}  // namespace ravkit::updater

namespace ravkit::updater {
namespace {

using namespace ravkit::install;

TEST(UpdaterPaths, BuiltFromTheUpdatersFolder) {
  EXPECT_EQ(DirectoryOf("C:\\我的 游戏\\升级文件\\update.exe"), "C:\\我的 游戏\\升级文件");
  EXPECT_EQ(DirectoryOf("C:\\誠\\update.exe"), "C:\\誠");  // D5 5C is one character
  EXPECT_EQ(DirectoryOf("C:\\誠"), "C:");
  EXPECT_EQ(DirectoryOf("update.exe"), "");
  const std::string d = "C:\\游戏\\升级文件";
  EXPECT_EQ(WorkFolder(d), "C:\\游戏\\升级文件\\升级文件\\");
  EXPECT_EQ(DownloadFile(d, 1), "C:\\游戏\\升级文件\\升级文件\\temp1.zip");
  EXPECT_EQ(UnpackFolder(d), "C:\\游戏\\升级文件\\e_update");
  EXPECT_EQ(InstallTarget(d), "C:\\游戏\\升级文件\\..\\");
  EXPECT_EQ(ProgramToRestart(d, "Ravkit.exe"), "C:\\游戏\\升级文件\\..\\Ravkit.exe");
}

TEST(InstallLockName, OneNamePerProgramFolder) {
  const std::string name = InstallLockName("C:\\游戏\\Ravkit");
  EXPECT_EQ(name.rfind("RavkitInstall-", 0), 0u);
  EXPECT_EQ(name.find('\\'), std::string::npos);
  EXPECT_EQ(InstallLockName("c:\\游戏\\RAVKIT\\"), name) << "ASCII case and a trailing backslash";
  EXPECT_NE(InstallLockName("C:\\游戏\\Ravkit2"), name);
  EXPECT_NE(InstallLockName("C:\\游戏"), name);
  // The trail byte of a double-byte character is never folded: "臯" (C5 56) and "舦" (C5 76) differ.
  EXPECT_NE(InstallLockName("C:\\臯"), InstallLockName("C:\\舦"));
}

}  // namespace
}  // namespace ravkit::updater
