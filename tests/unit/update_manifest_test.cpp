#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Texts.h"
#include "update/ManifestDocument.h"
#include "update/UpdateOffer.h"
#include "IconvConversions.h"
#include "common/CommandLineSplit.h"

namespace ravkit::update {
namespace {

using fakes::U8;

const fakes::IconvConversions kConversions;

// Manifests as the server sends them, in UTF-8.
constexpr char8_t kGood[] =
    u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<最新版本>\n"
    "  <版本信息 版本号=\"3.3\" 升级说明=\"修复 若干问题\" 下载地址=\"http://127.0.0.1/a.zip\""
    " 文件标题=\"Ravkit升级\" 文件名=\"a.zip\"/>\n"
    "  <版本信息 版本号=\"9.9\"/>\n"
    "</最新版本>\n";

// A value as the document holds it: UTF-8.
std::string Get(const ManifestDocument& d, const char8_t* attribute) {
  return d.Attribute(text::kManifestPath, attribute);
}

std::optional<UpdateOffer> Evaluate(const ManifestDocument& d, std::wstring_view directory = L"C:\\R") {
  return EvaluateManifest(d, 3.2, directory, kConversions);
}

TEST(ManifestDocument, ReadsTheFiveAttributesOfTheFirstElement) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(U8(kGood)));
  EXPECT_EQ(Get(d, text::kAttrVersion), "3.3");
  EXPECT_EQ(Get(d, text::kAttrNotes), U8(u8"修复 若干问题"));
  EXPECT_EQ(Get(d, text::kAttrUrl), "http://127.0.0.1/a.zip");
  EXPECT_EQ(Get(d, text::kAttrTitle), U8(u8"Ravkit升级"));
  EXPECT_EQ(Get(d, text::kAttrFileName), "a.zip");
}

TEST(ManifestDocument, TheLastOfARepeatedAttributeCounts) {
  ManifestDocument d;
  d.Load(U8(u8"<最新版本><版本信息 版本号=\"3.1\" 文件名=\"x\" 版本号=\"3.3\"/></最新版本>"));
  EXPECT_EQ(Get(d, text::kAttrVersion), "3.3");
  EXPECT_EQ(Get(d, text::kAttrFileName), "x");
}

TEST(ManifestDocument, MissingPartsReadAsEmpty) {
  const char8_t* documents[] = {
      u8"<最新版本><版本信息 文件名=\"x\"/></最新版本>",            // no such attribute
      u8"<最新版本><其他 版本号=\"3.3\"/></最新版本>",              // no such element
      u8"<根><版本信息 版本号=\"3.3\"/></根>",                      // another root
      u8"<最新版本><其他><版本信息 版本号=\"3.3\"/></其他></最新版本>",  // not a direct child
      u8"",
  };
  for (const char8_t* document : documents) {
    ManifestDocument d;
    d.Load(U8(document));
    EXPECT_EQ(Get(d, text::kAttrVersion), "") << U8(document);
  }
}

TEST(ManifestDocument, ABrokenDocumentReadsAsEmpty) {
  const char8_t* documents[] = {
      u8"<最新版本><版本信息 版本号=\"3.3\"/>",                         // never closed
      u8"<最新版本><版本信息 版本号=\"3.3\"/></最新版本><x",             // garbage after a good tree
      u8"<html><body><h1>404 Not Found</h1></body>",
      u8"<最新版本><版本信息 版本号=3.3/></最新版本>",                    // unquoted value
  };
  for (const char8_t* document : documents) {
    ManifestDocument d;
    EXPECT_FALSE(d.Load(U8(document))) << U8(document);
    EXPECT_EQ(Get(d, text::kAttrVersion), "") << U8(document);
  }
}

TEST(ManifestDocument, ALoadReplacesThePreviousTree) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(U8(kGood)));
  d.Load(U8(u8"<最新版本>"));
  EXPECT_EQ(Get(d, text::kAttrVersion), "");
}

TEST(UpdateOffer, PromptsForANewerVersionWithTheExactText) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(U8(kGood)));
  const auto offer = Evaluate(d, L"C:\\Ravkit");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->prompt, "发现有新版本可以更新！\r\n\r\n版本号：3.3\r\n下载说明：修复 若干问题");
  EXPECT_EQ(offer->commandLine,
            L"\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://127.0.0.1/a.zip Ravkit升级 运行 Ravkit.exe a.zip "
            L"\"修复 若干问题\"");
}

TEST(UpdateOffer, ShowsTheVersionTextAsWritten) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(U8(u8"<最新版本><版本信息 版本号=\" ３.３\" 下载地址=\"http://h/u\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>")));
  const auto offer = Evaluate(d);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->prompt, "发现有新版本可以更新！\r\n\r\n版本号： ３.３\r\n下载说明：");
}

TEST(UpdateOffer, NothingForTheSameOrAnUnreadableVersion) {
  const char8_t* documents[] = {
      u8"<最新版本><版本信息 版本号=\"3.2\" 下载地址=\"http://h/u\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.2000001\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"v3.3\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\">",
  };
  for (const char8_t* document : documents) {
    ManifestDocument d;
    d.Load(U8(document));
    EXPECT_FALSE(Evaluate(d).has_value()) << U8(document);
  }
}

TEST(UpdateOffer, NothingWhenADownloadValueHoldsADoubleQuoteOrTheAddressIsNotHttp) {
  const char8_t* documents[] = {
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"file:///C:/a.zip\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"ftp://h/a.zip\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"u&quot; x\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/u\" 文件标题='t\"' 文件名=\"f\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/u\" 文件标题=\"t\" 文件名=\"&quot;\"/></最新版本>",
      u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/u\" 文件标题=\"t\" 文件名=\"f\" 升级说明='a\"b'/></最新版本>",
  };
  for (const char8_t* document : documents) {
    ManifestDocument d;
    ASSERT_TRUE(d.Load(U8(document))) << U8(document);
    EXPECT_FALSE(Evaluate(d).has_value()) << U8(document);
  }
}

// A character reference is decoded into its UTF-8 character and converted with the rest of the
// value: the right text where GBK has the character, no offer where it has none. Before, the body
// was converted to GBK first and the parser put the reference's raw UTF-8 bytes into a GBK value:
// "&#x801;" then ended the title with a lone lead byte, which the system pairs with the separator
// after it when it converts the command line, so the Updater read the file name as item 5, the
// program it starts at the end.
TEST(UpdateOffer, EachValueIsConvertedWholeAndAValueWithoutAnExactGbkFormGivesNoOffer) {
  const auto manifest = [](std::u8string_view title, std::u8string_view fileName) {
    return U8(u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/a.zip\" 文件标题=\"") + U8(title) +
           U8(u8"\" 文件名=\"") + U8(fileName) + U8(u8"\"/></最新版本>");
  };
  ManifestDocument d;
  ASSERT_TRUE(d.Load(manifest(u8"T&#x801;", u8"Game.exe")));
  EXPECT_FALSE(Evaluate(d).has_value()) << "U+0801 has no GBK form";
  ASSERT_TRUE(d.Load(manifest(u8"T&#x5347;&#x7EA7;", u8"a.zip")));  // 升级
  const auto offer = Evaluate(d);
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(cmdline::SplitCommandLine(offer->commandLine),
            (std::vector<std::wstring>{L"调用凭证", L"http://h/a.zip", L"T升级", L"运行", L"Ravkit.exe", L"a.zip"}));

  // Not UTF-8, or a character that only a best fit could give (U+00B2, superscript two), or a
  // value of the prompt only: each gives no offer.
  for (const std::string& body : {U8(u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/u\" 文件标题=\"t\xff\" 文件名=\"f\"/></最新版本>"),
                                  manifest(u8"T\u00B2", u8"a.zip"),
                                  U8(u8"<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"http://h/u\" 文件标题=\"t\" 文件名=\"f\" 升级说明=\"&#x801;\"/></最新版本>"),
                                  U8(u8"<最新版本><版本信息 版本号=\"3.3&#x801;\" 下载地址=\"http://h/u\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>")}) {
    ASSERT_TRUE(d.Load(body)) << body;
    EXPECT_FALSE(Evaluate(d).has_value()) << body;
  }
}

}  // namespace
}  // namespace ravkit::update
