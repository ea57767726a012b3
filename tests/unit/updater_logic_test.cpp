#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "IconvWide.h"
#include "common/DownloadAddress.h"
#include "common/UpdaterCall.h"
#include "common/WideUtf8.h"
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
using WideItems = std::vector<std::wstring>;

// The items of a command line as the Updater reads them, their texts taken into GBK by iconv as
// the system does (exactly, or not at all).
CommandLineItems Read(const WideItems& wide) {
  CommandLineItems items;
  items.wide = wide;
  for (const std::wstring& item : wide) items.gbk.push_back(fakes::GbkFromWide(item));
  return items;
}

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

// The line as the system hands it over, UTF-16: each unit stands alone, so a character of any
// script (a Korean folder, a surrogate pair) is never split and never taken for a separator or a
// quote; units up to 0x20 separate, quotes as in the narrow form.
TEST(SplitCommandLine, FollowsTheItemRulesOverTheWideLine) {
  struct Case { const wchar_t* line; WideItems items; };
  const Case cases[] = {
      // The line the main program writes, from a folder named in Korean.
      {L"\"C:\\게임 폴더\\升级文件\\update.exe\" 调用凭证 \"http://h/u.zip\" 新版 运行 \"Ravkit.exe\" u.zip 修正 错误",
       {L"调用凭证", L"http://h/u.zip", L"新版", L"运行", L"Ravkit.exe", L"u.zip", L"修正", L"错误"}},
      // Item 5 in Korean, quoted with a space; a title beyond GBK.
      {L"x 调用凭证 http://h/u \"설정 도구\" 运行 \"한국어 프로그램.exe\" f",
       {L"调用凭证", L"http://h/u", L"설정 도구", L"运行", L"한국어 프로그램.exe", L"f"}},
      // An unquoted own path ends at its first space, in any script.
      {L"C:\\게임 폴더\\update.exe 调用凭证 u", {L"폴더\\update.exe", L"调用凭证", L"u"}},
      // Every unit up to 0x20 separates, runs of them too; an ideographic space (U+3000) does not.
      {L"x a\tb\r\nc\x01" L"d  e\u3000f", {L"a", L"b", L"c", L"d", L"e\u3000f"}},
      // An unquoted item ends before a quote; text after a closing quote starts a new item.
      {L"x ab\"c d\"ef", {L"ab", L"c d", L"ef"}},
      // An empty quoted item is an item; an unclosed quote runs to the end.
      {L"x \"\" a \"b c", {L"", L"a", L"b c"}},
      // "誠" (U+8AA0) and a character whose units hold the bytes of a quote or a backslash
      // (U+5C22, U+225C) are one unit each, never a separator; a surrogate pair stays whole.
      {L"x 誠\\a \u5C22\u225C \"\U0001F600 b\"", {L"誠\\a", L"\u5C22\u225C", L"\U0001F600 b"}},
      // Own path only, or nothing at all.
      {L"update.exe", {}},
      {L"update.exe ", {}},
      {L"", {}},
      {L"\"C:\\a b\\update.exe\"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.items) << Utf8FromWide(c.line);
}

TEST(CommandLineAccepted, NeedsSixItemsAndTheExactToken) {
  struct Case { WideItems items; bool accepted; };
  const Case cases[] = {
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"R.exe", L"f"}, true},
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"R.exe", L"f", L"notes", L"more"}, true},
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"R.exe"}, false},             // 5 items
      {{L"调用凭", L"http://h/u", L"t", L"运行", L"R.exe", L"f"}, false},           // a character short
      {{L"调用凭证 ", L"http://h/u", L"t", L"运行", L"R.exe", L"f"}, false},        // a character more
      {{L"http://h/u", L"调用凭证", L"t", L"运行", L"R.exe", L"f"}, false},         // token not first
      {{}, false},
      // Every item but 5 is a text that Ravkit wrote from GBK: one without an exact GBK form is
      // not from Ravkit (a best fit of it could read as anything).
      {{L"调用凭证", L"http://h/u", L"설정", L"运行", L"R.exe", L"f"}, false},       // the title
      {{L"调用凭证", L"http://h/\u00C5", L"t", L"运行", L"R.exe", L"f"}, false},     // the address ("Å": no GBK)
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"R.exe", L"f", L"노트"}, false},  // the notes
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"R.exe", L"f\U0001F600"}, false},
      // Item 5 is a path: it needs no GBK form.
      {{L"调用凭证", L"http://h/u", L"t", L"运行", L"한국어.exe", L"f"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineAccepted(Read(c.items)), c.accepted) << (c.items.empty() ? "" : Utf8FromWide(c.items[0]));
  }
  // Any single unit of the token changed is refused.
  const std::wstring token = L"调用凭证";
  ASSERT_EQ(fakes::Gbk(token), updater_call::kToken);
  for (std::size_t i = 0; i < token.size(); ++i) {
    std::wstring changed = token;
    changed[i] = static_cast<wchar_t>(changed[i] ^ 0x01);
    EXPECT_FALSE(CommandLineAccepted(Read({changed, L"http://h/u", L"t", L"运行", L"R.exe", L"f"}))) << i;
  }
}

// What the Updater reads of the line the system hands over: its texts as GBK, byte for byte as
// Ravkit meant them, and item 5 wide.
TEST(CommandLineAccepted, TheTextsAreGbkAndItemFiveIsWide) {
  const CommandLineItems items = ReadCommandLine(
      L"\"C:\\게임\\升级文件\\update.exe\" 调用凭证 \"http://h/新版.zip\" 新版 运行 \"게임.exe\" u.zip 修正", fakes::GbkFromWide);
  ASSERT_TRUE(CommandLineAccepted(items));
  EXPECT_EQ(TextItem(items, kItemToken), updater_call::kToken);
  EXPECT_EQ(TextItem(items, kItemUrl), "http://h/\xD0\xC2\xB0\xE6.zip");  // "新版" in GBK
  EXPECT_EQ(TextItem(items, kItemTitle), fakes::Gbk(L"新版"));
  EXPECT_EQ(TextItem(items, kItemProgram), "") << "item 5 is no text";
  const std::wstring program = L"게임.exe";
  EXPECT_EQ(ProgramAfterRefusal(items), program);
  // A line that is refused gives no text.
  const CommandLineItems refused = ReadCommandLine(L"x 调用凭证 http://h/u 설정 运行 R.exe f", fakes::GbkFromWide);
  EXPECT_FALSE(CommandLineAccepted(refused));
  EXPECT_EQ(TextItem(refused, kItemUrl), "");
}

// Item 5 is the program the Updater starts at the end: only a plain file name of the program folder.
TEST(CommandLineAccepted, ItemFiveIsOnlyAPlainFileName) {
  struct Case { const wchar_t* program; bool accepted; };
  const Case cases[] = {
      {L"Ravkit.exe", true},       {L"誠.exe", true},           {L"한국어.exe", true},
      {L"a b.exe", true},          {L"\u20AC.exe", true},       {L"\U0001F600.exe", true},
      {L"", false},                {L"..\\evil.exe", false},   {L"sub\\Ravkit.exe", false},
      {L"sub/Ravkit.exe", false},  {L"C:evil.exe", false},      {L"C:\\Windows\\evil.exe", false},
      {L"\\\\host\\x.exe", false}, {L"..", false},            {L"a..exe", false},
      {L".", false},               {L"NUL", false},             {L"con.exe", false},
      {L"COM1.txt", false},        {L"lpt9", false},            {L"Ravkit.exe.", false},
      {L"Ravkit.exe ", false},     {L"\u20AC\\evil.exe", false},  // "€" then a real backslash
      {L"com\u00B3.exe", false},   {L"한국어\\evil.exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineAccepted(Read({L"调用凭证", L"http://h/u", L"t", L"运行", c.program, L"f"})), c.accepted)
        << Utf8FromWide(c.program);
    EXPECT_EQ(IsPlainFileName(c.program), c.accepted) << Utf8FromWide(c.program);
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
    const std::string url = c.url;  // ASCII: its wide form is its bytes widened
    EXPECT_EQ(CommandLineAccepted(Read({L"调用凭证", std::wstring(url.begin(), url.end()), L"t", L"运行", L"R.exe", L"f"})),
              c.accepted)
        << c.url;
  }
}

// A refusal still starts the program: item 5 of an accepted command line, its own name otherwise.
TEST(CommandLineAccepted, TheProgramStartedAfterARefusal) {
  EXPECT_EQ(ProgramAfterRefusal(Read({L"调用凭证", L"http://h/u", L"t", L"运行", L"R2.exe", L"f"})), L"R2.exe");
  const std::wstring korean = L"게임.exe";
  EXPECT_EQ(ProgramAfterRefusal(Read({L"调用凭证", L"http://h/u", L"t", L"运行", korean, L"f"})), korean);
  EXPECT_EQ(ProgramAfterRefusal(Read({L"x", L"ftp://h", L"t", L"运行", L"R2.exe", L"f"})), L"Ravkit.exe");
  // The token missing: every item moves one place down, and item 5 is the archive's file name.
  EXPECT_EQ(ProgramAfterRefusal(Read({L"http://h/u", L"t", L"运行", L"R2.exe", L"update.zip", L"notes"})), L"Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal(Read({L"x", L"u", L"t", L"运行", L"..\\evil.exe", L"f"})), L"Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal(Read({L"x", L"u", L"t", L"运行", L"CON"})), L"Ravkit.exe");
  // A text without an exact GBK form refuses the line: item 5 does not count then.
  const std::wstring title = L"설정";
  EXPECT_EQ(ProgramAfterRefusal(Read({L"调用凭证", L"http://h/u", title, L"运行", L"R2.exe", L"f"})), L"Ravkit.exe");
  EXPECT_EQ(ProgramAfterRefusal(Read({})), L"Ravkit.exe");
}

TEST(FileNameRules, DeviceNamesWithOrWithoutExtension) {
  struct Case { const wchar_t* name; bool device; };
  const Case cases[] = {
      {L"CON", true},  {L"con", true},   {L"Nul.txt", true}, {L"aux.tar.gz", true}, {L"PRN", true},
      {L"COM1", true}, {L"com9.x", true}, {L"LPT1", true},  {L"lpt5.dat", true},   {L"nul .txt", true},
      {L"COM\u00B9", true}, {L"lpt\u00B2.txt", true}, {L"Com\u00B3 .x", true},  // superscript digits
      {L"COM0", false}, {L"COM10", false}, {L"LPT", false}, {L"CONSOLE", false}, {L"NULL.txt", false},
      {L"a.con", false}, {L"x", false},    {L"", false},   {L"COM\u2074", false}, {L"ＣＯＮ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << Utf8FromWide(c.name);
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

// Every stage of the window with a close: whether it is asked about, and how the Updater then ends
// (none: the install's steps decide, or the end is decided already).
TEST(DecideClose, EveryStageOfTheWindow) {
  struct Case {
    WindowStage stage;
    CloseDecision decision;
    std::optional<UpdaterEnd> end;
  };
  const Case cases[] = {
      {WindowStage::NotStarted, CloseDecision::Allow, UpdaterEnd::Cancelled},
      // Asked; a close not kept stops the download, and nothing is started.
      {WindowStage::Downloading, CloseDecision::AskUser, UpdaterEnd::Cancelled},
      // The download has ended: nothing to wait for, and the program is started again.
      {WindowStage::DownloadFailed, CloseDecision::Allow, UpdaterEnd::DownloadFailed},
      {WindowStage::Installing, CloseDecision::Allow, std::nullopt},
      {WindowStage::Ended, CloseDecision::Allow, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideClose(c.stage), c.decision) << static_cast<int>(c.stage);
    EXPECT_EQ(EndOfClose(c.stage), c.end) << static_cast<int>(c.stage);
  }
  EXPECT_FALSE(ShownAtEnd(UpdaterEnd::DownloadFailed).text) << "a failed download shows no box: its log says it";
  EXPECT_TRUE(ShownAtEnd(UpdaterEnd::DownloadFailed).startProgram);
}

// Only a running download moves on a notice: to the install on its end, to its failure on the
// thread's failed end; every other notice, and every notice in another stage, leaves it where it is.
TEST(AfterNotice, OnlyTheEndsOfARunningDownloadMoveIt) {
  const int codes[] = {kNoticeStarted, kNoticeEnded, kNoticeRange, kNoticeContinues, kNoticeThreadEnded,
                       kNoticeThreadFailed, kNoticeData, kNoticeSameName, 0};
  const WindowStage stages[] = {WindowStage::NotStarted, WindowStage::Downloading, WindowStage::DownloadFailed,
                                WindowStage::Installing, WindowStage::Ended};
  for (const WindowStage stage : stages) {
    for (const int code : codes) {
      WindowStage expected = stage;
      if (stage == WindowStage::Downloading && code == kNoticeEnded) expected = WindowStage::Installing;
      if (stage == WindowStage::Downloading && code == kNoticeThreadFailed) expected = WindowStage::DownloadFailed;
      EXPECT_EQ(AfterNotice(stage, code), expected) << static_cast<int>(stage) << " " << code;
    }
  }
}

TEST(SafeZipEntryPath, NothingLeavesTheUnpackFolder) {
  struct Case { std::wstring name; bool accepted; const wchar_t* path; bool folder; };
  const Case cases[] = {
      {L"Ravkit.exe", true, L"Ravkit.exe", false},
      {L"data/maps/a.map", true, L"data\\maps\\a.map", false},
      {L"data\\maps\\a.map", true, L"data\\maps\\a.map", false},
      {L"data/", true, L"data", true},
      {L".hidden/", true, L".hidden", true},
      {L".hidden/x.txt", true, L".hidden\\x.txt", false},
      {L"./a//b/./c", true, L"a\\b\\c", false},
      {L"a..b/..c/d", true, L"a..b\\..c\\d", false},
      {L"誠\\a", true, L"誠\\a", false},           // D5 5C in GBK: one character, then a separator
      {L"\u4E57\\", true, L"\u4E57", true},         // 81 5C in GBK: the character, then a separator
      {L"한국어/설정.ini", true, L"한국어\\설정.ini", false},
      {L"\U0001F600/x", true, L"\U0001F600\\x", false},
      {L"a\uFF0F..\uFF0Fb", true, L"a\uFF0F..\uFF0Fb", false},  // a fullwidth slash is no separator
      {L"../evil.txt", false, L"", false},
      {L"..\\evil.txt", false, L"", false},
      {L"a/../../evil.txt", false, L"", false},
      {L"a/..", false, L"", false},
      {L"a\\..\\b", false, L"", false},
      {L"/etc/evil", false, L"", false},
      {L"\\Windows\\evil.dll", false, L"", false},
      {L"\\\\server\\share\\x", false, L"", false},
      {L"C:\\evil.txt", false, L"", false},
      {L"c:evil.txt", false, L"", false},
      {L"a/b:stream", false, L"", false},
      {L"", false, L"", false},
      {L"./", false, L"", false},
      {L"/", false, L"", false},
      // Devices, with or without extension, in any component, and names Windows would change.
      {L"NUL", false, L"", false},
      {L"data/con.txt", false, L"", false},
      {L"COM1/a.txt", false, L"", false},
      {L"lpt9.dat", false, L"", false},
      {L"a/aux", false, L"", false},
      {L"d..", false, L"", false},
      {L"Ravkit.exe.", false, L"", false},
      {L"Ravkit.exe ", false, L"", false},
      {L"folder. /a.txt", false, L"", false},
      {L"folder./a.txt", false, L"", false},
      {L"COM\u00B9/a.txt", false, L"", false},    // Windows reads the superscript as a digit
      {L"a\u3000/b", true, L"a\u3000\\b", false},  // an ideographic space is no space Windows drops
      {std::wstring(L"a/\0b", 4), false, L"", false},  // a zero would end the name early
      {L"CONSOLE.txt", true, L"CONSOLE.txt", false},
      {L"com10", true, L"com10", false},
  };
  for (const Case& c : cases) {
    const auto target = SafeZipEntryPath(c.name);
    ASSERT_EQ(target.has_value(), c.accepted) << Utf8FromWide(c.name);
    if (!target) continue;
    EXPECT_EQ(target->relativePath, c.path) << Utf8FromWide(c.name);
    EXPECT_EQ(target->isFolder, c.folder) << Utf8FromWide(c.name);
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
  EXPECT_EQ(DirectoryOf(L"C:\\我的 游戏\\升级文件\\update.exe"), L"C:\\我的 游戏\\升级文件");
  EXPECT_EQ(DirectoryOf(L"C:\\誠\\update.exe"), L"C:\\誠");
  const std::wstring korean = L"C:\\게임";
  EXPECT_EQ(DirectoryOf(korean + L"\\update.exe"), korean);
  EXPECT_EQ(DirectoryOf(L"C:\\誠"), L"C:");
  EXPECT_EQ(DirectoryOf(L"update.exe"), L"");
  const std::wstring d = korean + L"\\升级文件";
  EXPECT_EQ(WorkFolder(d), korean + L"\\升级文件\\升级文件\\");
  EXPECT_EQ(DownloadFile(d, 1), korean + L"\\升级文件\\升级文件\\temp1.zip");
  EXPECT_EQ(UnpackFolder(d), korean + L"\\升级文件\\e_update");
  EXPECT_EQ(BackupFolder(d), korean + L"\\升级文件\\e_backup");
  EXPECT_EQ(JournalFile(BackupFolder(d)), korean + L"\\升级文件\\e_backup\\journal.txt");
  EXPECT_EQ(InstallTarget(d), korean + L"\\升级文件\\..\\");
  const std::wstring program = L"한국어.exe";
  EXPECT_EQ(ProgramToRestart(d, program), korean + L"\\升级文件\\..\\" + program);
}

// The Updater starts a program (D\..\<item 5>) only from a folder named 升级文件 that lies in
// another folder: at a drive's root, D\.. would be no program folder.
TEST(UpdaterFolder, StartsProgramsOnlyFromAnUpdaterFolderInsideAProgramFolder) {
  struct Case { const wchar_t* d; bool starts; };
  const Case cases[] = {
      {L"C:\\游戏\\Ravkit\\升级文件", true},
      {L"D:\\升级文件", true},                         // the program folder is a drive's root
      {L"\\\\server\\share\\Ravkit\\升级文件", true},
      {L"X:", false},                                  // X:\update.exe
      {L"X:\\Ravkit", false},                         // beside the program, not in its work folder
      {L"X:\\Ravkit\\升级文件\\sub", false},
      {L"X:\\Ravkit\\升级文件2", false},
      {L"X:\\Ravkit\\升级", false},
      {L"升级文件", false},                              // no folder above it
      {L"\\升级文件", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UpdaterFolderInProgramFolder(c.d), c.starts) << Utf8FromWide(c.d);
}

// The install's changes are confined to the program folder by this reading of a path (the one
// Windows makes before the file system sees it): the target D\..\ and the folder P are one path.
TEST(LexicalPath, ResolvesDotsByTheirTextAndNeverAboveTheStart) {
  struct Case {
    const wchar_t* path;
    const wchar_t* resolved;
  };
  const Case cases[] = {
      {L"C:\\游戏\\升级文件\\..\\data\\old.dat", L"C:\\游戏\\data\\old.dat"},
      {L"C:\\游戏\\升级文件\\..\\", L"C:\\游戏"},
      {L"C:\\游戏\\.\\a\\\\b\\", L"C:\\游戏\\a\\b"},
      {L"C:\\..\\..\\Windows", L"C:\\Windows"},
      {L"C:\\", L"C:"},
      {L"\\\\server\\share\\..\\..\\x", L"\\\\server\\share\\x"},
      {L"C:\\a\\b\\..\\..\\..\\c", L"C:\\c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8FromWide(LexicalPath(c.path)), Utf8FromWide(c.resolved)) << Utf8FromWide(c.path);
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
  // The same name as one object of all sessions; the session's own stays as the version before
  // this one names it.
  for (const char* folder : {"C:\\游戏\\Ravkit", "D:\\Games\\RA2", "C:\\臯"}) {
    EXPECT_EQ(InstallLockNameOfAllSessions(folder), "Global\\" + InstallLockName(folder)) << folder;
  }
}

}  // namespace
}  // namespace ravkit::updater
