#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "update/UpdateServer.h"
#include "update/UpdaterCommandLine.h"
#include "updater/CommandLineItems.h"

namespace ravkit::update {
namespace {

TEST(UpdaterCommandLine, QuotesThePathAndEveryItemThatWouldSplit) {
  struct Case { const char* directory; DownloadDetails details; const char* line; };
  const Case cases[] = {
      {"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", "说明"},
       "\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://h/a.zip 标题 运行 Ravkit.exe a.zip 说明"},
      // empty notes: the line ends with a space after the file name
      {"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", ""},
       "\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://h/a.zip 标题 运行 Ravkit.exe a.zip "},
      {"C:\\My Games\\Ravkit", {"http://h/a b.zip", "新 版本", "a b.zip", "修复 若干 问题"},
       "\"C:\\My Games\\Ravkit\\升级文件\\update.exe\" 调用凭证 \"http://h/a b.zip\" \"新 版本\" 运行 Ravkit.exe "
       "\"a b.zip\" \"修复 若干 问题\""},
      // tabs and line breaks split items too; empty items keep their place
      {"C:\\R", {"", "a\tb", "", "第一行\r\n第二行"},
       "\"C:\\R\\升级文件\\update.exe\" 调用凭证 \"\" \"a\tb\" 运行 Ravkit.exe \"\" \"第一行\r\n第二行\""},
  };
  for (const Case& c : cases) {
    const auto line = BuildUpdaterCommandLine(c.directory, c.details);
    ASSERT_TRUE(line.has_value()) << c.line;
    EXPECT_EQ(*line, c.line);
  }
}

// The Updater reads back exactly what the check wrote, whatever spaces the values hold.
TEST(UpdaterCommandLine, TheUpdaterReadsEveryItemInItsPlace) {
  struct Case { const char* directory; DownloadDetails details; };
  const Case cases[] = {
      {"C:\\Ravkit", {"http://h/a.zip", "标题", "a.zip", "说明"}},
      {"C:\\My Games\\誠 Ravkit", {"http://h/a b.zip", "新 版本", "a b.zip", "修复 若干 问题"}},
      {"C:\\R", {"", "", "", ""}},
      {"C:\\R", {"u", "a\tb", "f", "第一行\r\n第二行"}},
  };
  for (const Case& c : cases) {
    const auto line = BuildUpdaterCommandLine(c.directory, c.details);
    ASSERT_TRUE(line.has_value());
    const std::vector<std::string> items = updater::SplitCommandLine(*line);
    ASSERT_GE(items.size(), 6u) << *line;
    EXPECT_TRUE(updater::CommandLineAccepted(items)) << *line;
    EXPECT_EQ(items[1], c.details.url);
    EXPECT_EQ(items[2], c.details.title);
    EXPECT_EQ(items[3], "运行");
    EXPECT_EQ(items[4], "Ravkit.exe");
    EXPECT_EQ(items[5], c.details.fileName);
    EXPECT_EQ(line->rfind("\"" + std::string(c.directory) + "\\升级文件\\update.exe\" ", 0), 0u);
  }
}

TEST(UpdaterCommandLine, RefusesADoubleQuoteInAnyValue) {
  const DownloadDetails good{"u", "t", "f", "n"};
  ASSERT_TRUE(BuildUpdaterCommandLine("C:\\R", good).has_value());
  for (int field = 0; field < 4; ++field) {
    DownloadDetails d = good;
    std::string* values[] = {&d.url, &d.title, &d.fileName, &d.notes};
    *values[field] += "\" 调用凭证";
    EXPECT_FALSE(BuildUpdaterCommandLine("C:\\R", d).has_value()) << field;
  }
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
