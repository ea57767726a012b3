#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/UpdateServer.h"
#include "update/UpdaterCommandLine.h"
#include "common/CommandLineSplit.h"
#include "IconvConversions.h"

namespace ravkit::update {
namespace {

const fakes::IconvConversions kConversions;

// The items as the Updater reads them: the wide line split by its rule, each item back in GBK.
std::vector<std::string> ReadBack(const std::wstring& line) {
  std::vector<std::string> items;
  for (const std::wstring& item : cmdline::SplitCommandLine(line)) {
    const std::string bytes(reinterpret_cast<const char*>(item.data()), item.size() * sizeof(wchar_t));
    items.push_back(fakes::Iconv(bytes, "CP936", "WCHAR_T").value_or("(no GBK form)"));
  }
  return items;
}

TEST(UpdaterCommandLine, QuotesThePathAndEveryItemThatWouldSplit) {
  struct Case { const wchar_t* directory; DownloadDetails details; const wchar_t* line; };
  const Case cases[] = {
      {L"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", "说明"},
       L"\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://h/a.zip 标题 运行 Ravkit.exe a.zip 说明"},
      // empty notes: the line ends with a space after the file name
      {L"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", ""},
       L"\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://h/a.zip 标题 运行 Ravkit.exe a.zip "},
      {L"C:\\My Games\\Ravkit", {"http://h/a b.zip", "新 版本", "a b.zip", "修复 若干 问题"},
       L"\"C:\\My Games\\Ravkit\\升级文件\\update.exe\" 调用凭证 \"http://h/a b.zip\" \"新 版本\" 运行 Ravkit.exe "
       L"\"a b.zip\" \"修复 若干 问题\""},
      // tabs and line breaks split items too; empty items keep their place
      {L"C:\\R", {"", "a\tb", "", "第一行\r\n第二行"},
       L"\"C:\\R\\升级文件\\update.exe\" 调用凭证 \"\" \"a\tb\" 运行 Ravkit.exe \"\" \"第一行\r\n第二行\""},
      // a folder named in a script GBK cannot hold is on the line as it is named
      {L"D:\\게임도구", {"http://h/a.zip", "标题", "a.zip", "说明"},
       L"\"D:\\게임도구\\升级文件\\update.exe\" 调用凭证 http://h/a.zip 标题 运行 Ravkit.exe a.zip 说明"},
  };
  for (const Case& c : cases) {
    const auto line = BuildUpdaterCommandLine(c.directory, c.details, kConversions);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(*line, std::wstring(c.line));
  }
}

// The Updater reads back exactly what the check wrote, whatever spaces the values hold, whatever
// script the program's folder is named in.
TEST(UpdaterCommandLine, TheUpdaterReadsEveryItemInItsPlace) {
  struct Case { const wchar_t* directory; DownloadDetails details; };
  const Case cases[] = {
      {L"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", "说明"}},
      {L"C:\\My Games\\誠 Ravkit", {"http://h/a b.zip", "新 版本", "a b.zip", "修复 若干 问题"}},
      {L"C:\\게임 도구", {"http://h/a.zip", "标题", "a.zip", "说明"}},
      {L"C:\\R", {"http://h/u", "", "", ""}},
      {L"C:\\R", {"http://h/u", "a\tb", "f", "第一行\r\n第二行"}},
  };
  for (const Case& c : cases) {
    const auto line = BuildUpdaterCommandLine(c.directory, c.details, kConversions);
    ASSERT_TRUE(line.has_value());
    const std::vector<std::string> items = ReadBack(*line);
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items[0], "调用凭证");
    EXPECT_EQ(items[1], c.details.url);
    EXPECT_EQ(items[2], c.details.title);
    EXPECT_EQ(items[3], "运行");
    EXPECT_EQ(items[4], "Ravkit.exe");
    EXPECT_EQ(items[5], c.details.fileName);
    EXPECT_EQ(line->rfind(L"\"" + std::wstring(c.directory) + L"\\升级文件\\update.exe\" ", 0), 0u);
  }
}

// A value ending in a lone high byte (a lead byte with nothing after it, or 0xFF) is no GBK
// character: the system would pair it with the separator after it, and the manifest's file name
// would become item 5, the program the Updater starts at the end. A line holding one is never
// handed over.
TEST(UpdaterCommandLine, ALoneHighByteAtTheEndOfAValueMovesNoItem) {
  for (const char* tail : {"\x81", "\xFE", "\xFF"}) {
    for (int field = 0; field < 3; ++field) {
      DownloadDetails d{"http://h/u.zip", "标题", "evil.exe", "说明"};
      (field == 0 ? d.url : field == 1 ? d.title : d.notes) += tail;
      EXPECT_FALSE(BuildUpdaterCommandLine(L"C:\\R", d, kConversions).has_value()) << field << " " << tail;
    }
  }
  // A byte that is a character of its own (0x80, the euro sign) stays, and moves nothing.
  const DownloadDetails d{"http://h/u.zip\x80", "标题\x80", "evil.exe", "说明\x80"};
  const auto line = BuildUpdaterCommandLine(L"C:\\R", d, kConversions);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(ReadBack(*line),
            (std::vector<std::string>{"调用凭证", d.url, d.title, "运行", "Ravkit.exe", "evil.exe", d.notes}));
}

// For any values: the line either reads back exactly, every item in its place, or is not built.
TEST(UpdaterCommandLine, BuildThenSplitGivesTheValuesBackOrNothingIsBuilt) {
  const std::vector<std::string> pieces = {"a", "Z", ".", "\\", "/", ":", " ", "\t", "\r\n", "\"", "\x80", "\x81",
                                           "\xFE", "\xFF", "\x7F", "\x40", "誠", "啊", "运行", "调用凭证", "€"};
  const std::vector<std::wstring> folderPieces = {L"a", L" ", L"\"", L"誠", L"게임", L"\\", L"."};
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) & 0xFFFFu; };
  auto value = [&] {
    std::string v;
    for (unsigned n = next() % 6; n > 0; --n) v += pieces[next() % pieces.size()];
    return v;
  };
  int built = 0, refused = 0;
  for (int round = 0; round < 20000; ++round) {
    const DownloadDetails d{value(), value(), value(), value()};
    std::wstring directory = L"C:\\";
    for (unsigned n = next() % 4; n > 0; --n) directory += folderPieces[next() % folderPieces.size()];
    const auto line = BuildUpdaterCommandLine(directory, d, kConversions);
    if (!line) {
      ++refused;
      continue;
    }
    ++built;
    std::vector<std::string> expected{"调用凭证", d.url, d.title, "运行", "Ravkit.exe", d.fileName};
    if (!d.notes.empty()) expected.push_back(d.notes);
    ASSERT_EQ(ReadBack(*line), expected);
  }
  // Both ways are taken: values with a double quote or a lone byte are refused, all others built.
  EXPECT_GT(built, 1000);
  EXPECT_GT(refused, 1000);
}

// The system starts no program with a longer line: long notes are cut to fit, never inside a
// double-byte character, and the other items stay whole; a line too long without notes is not built.
TEST(UpdaterCommandLine, LongNotesAreCutToTheSystemsLimit) {
  std::string notes;
  for (int i = 0; i < 20000; ++i) notes += "说明";  // 40,000 characters
  for (const std::string& withSpace : {notes, "修复 " + notes}) {
    const auto line = BuildUpdaterCommandLine(L"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", withSpace}, kConversions);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->size(), kMaxUpdaterCommandLine) << "filled up to the limit, one unit a character";
    const std::vector<std::string> items = ReadBack(*line);
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[1], "http://h/a.zip");
    EXPECT_EQ(items[5], "a.zip");
    EXPECT_GT(items[6].size(), 30000u);
    EXPECT_EQ(withSpace.compare(0, items[6].size(), items[6]), 0) << "the head of the notes, whole characters";
  }
  const std::string longUrl = "http://h/" + std::string(kMaxUpdaterCommandLine, 'a');
  EXPECT_FALSE(BuildUpdaterCommandLine(L"C:\\Ravkit", {longUrl, "标题", "a.zip", "说明"}, kConversions).has_value());
  const auto shortLine = BuildUpdaterCommandLine(L"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", "说明"}, kConversions);
  ASSERT_TRUE(shortLine.has_value());
  EXPECT_EQ(shortLine->substr(shortLine->size() - 3), L" 说明") << "short notes are untouched";
}

TEST(UpdaterCommandLine, RefusesADoubleQuoteInAnyValue) {
  const DownloadDetails good{"u", "t", "f", "n"};
  ASSERT_TRUE(BuildUpdaterCommandLine(L"C:\\R", good, kConversions).has_value());
  for (int field = 0; field < 4; ++field) {
    DownloadDetails d = good;
    std::string* values[] = {&d.url, &d.title, &d.fileName, &d.notes};
    *values[field] += "\" 调用凭证";
    EXPECT_FALSE(BuildUpdaterCommandLine(L"C:\\R", d, kConversions).has_value()) << field;
  }
  EXPECT_FALSE(BuildUpdaterCommandLine(L"C:\\R\" 调用凭证", good, kConversions).has_value()) << "in the folder";
}

TEST(UpdateServer, SplitsHostAndPort) {
  struct Case { const char* text; const char* host; uint16_t port; };
  const Case cases[] = {
      {"update.ravkit.example", "update.ravkit.example", 80},
      {"127.0.0.1:18765", "127.0.0.1", 18765},
      {"h:", "h", 80},
      {"h:0", "h", 80},
      {"h:65536", "h", 80},
      {"h:8x", "h", 80},
  };
  for (const Case& c : cases) {
    const ServerAddress a = SplitHostPort(c.text);
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
}

TEST(UpdateServer, TheManifestPathIsPercentEncodedUtf8) {
  EXPECT_EQ(ManifestRequestPath(), "/%E7%BA%A2%E8%AD%A62%E5%85%B1%E5%92%8C%E5%9B%BD%E4%B9%8B%E8%BE%89.xml");
  EXPECT_EQ(PercentEncodePath("/a b/~x-y_z.%"), "/a%20b/~x-y_z.%25");
}

}  // namespace
}  // namespace ravkit::update
