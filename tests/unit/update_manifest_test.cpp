#include <gtest/gtest.h>

#include <string>

#include "common/Texts.h"
#include "update/ManifestDocument.h"
#include "update/UpdateOffer.h"

namespace ravkit::update {
namespace {

// Manifests as the check loads them, after the reply was converted to GBK.
constexpr char kGood[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<最新版本>\n"
    "  <版本信息 版本号=\"3.3\" 升级说明=\"修复 若干问题\" 下载地址=\"http://127.0.0.1/a.zip\""
    " 文件标题=\"Ravkit升级\" 文件名=\"a.zip\"/>\n"
    "  <版本信息 版本号=\"9.9\"/>\n"
    "</最新版本>\n";

std::string Get(const ManifestDocument& d, const char* attribute) {
  return d.Attribute(text::kManifestPath, attribute);
}

TEST(ManifestDocument, ReadsTheFiveAttributesOfTheFirstElement) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(kGood));
  EXPECT_EQ(Get(d, text::kAttrVersion), "3.3");
  EXPECT_EQ(Get(d, text::kAttrNotes), "修复 若干问题");
  EXPECT_EQ(Get(d, text::kAttrUrl), "http://127.0.0.1/a.zip");
  EXPECT_EQ(Get(d, text::kAttrTitle), "Ravkit升级");
  EXPECT_EQ(Get(d, text::kAttrFileName), "a.zip");
}

TEST(ManifestDocument, TheLastOfARepeatedAttributeCounts) {
  ManifestDocument d;
  d.Load("<最新版本><版本信息 版本号=\"3.1\" 文件名=\"x\" 版本号=\"3.3\"/></最新版本>");
  EXPECT_EQ(Get(d, text::kAttrVersion), "3.3");
  EXPECT_EQ(Get(d, text::kAttrFileName), "x");
}

TEST(ManifestDocument, MissingPartsReadAsEmpty) {
  const char* documents[] = {
      "<最新版本><版本信息 文件名=\"x\"/></最新版本>",            // no such attribute
      "<最新版本><其他 版本号=\"3.3\"/></最新版本>",              // no such element
      "<根><版本信息 版本号=\"3.3\"/></根>",                      // another root
      "<最新版本><其他><版本信息 版本号=\"3.3\"/></其他></最新版本>",  // not a direct child
      "",
  };
  for (const char* document : documents) {
    ManifestDocument d;
    d.Load(document);
    EXPECT_EQ(Get(d, text::kAttrVersion), "") << document;
  }
}

TEST(ManifestDocument, ABrokenDocumentReadsAsEmpty) {
  const char* documents[] = {
      "<最新版本><版本信息 版本号=\"3.3\"/>",                         // never closed
      "<最新版本><版本信息 版本号=\"3.3\"/></最新版本><x",             // garbage after a good tree
      "<html><body><h1>404 Not Found</h1></body>",
      "<最新版本><版本信息 版本号=3.3/></最新版本>",                    // unquoted value
  };
  for (const char* document : documents) {
    ManifestDocument d;
    EXPECT_FALSE(d.Load(document)) << document;
    EXPECT_EQ(Get(d, text::kAttrVersion), "") << document;
  }
}

TEST(ManifestDocument, ALoadReplacesThePreviousTree) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(kGood));
  d.Load("<最新版本>");
  EXPECT_EQ(Get(d, text::kAttrVersion), "");
  ASSERT_TRUE(d.Load(kGood));
  d.Reset();
  EXPECT_EQ(Get(d, text::kAttrUrl), "");
}

TEST(UpdateOffer, PromptsForANewerVersionWithTheExactText) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load(kGood));
  const auto offer = EvaluateManifest(d, 3.2, "C:\\Ravkit");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->prompt, "发现有新版本可以更新！\r\n\r\n版本号：3.3\r\n下载说明：修复 若干问题");
  EXPECT_EQ(offer->commandLine,
            "\"C:\\Ravkit\\升级文件\\update.exe\" 调用凭证 http://127.0.0.1/a.zip Ravkit升级 运行 Ravkit.exe a.zip "
            "\"修复 若干问题\"");
}

TEST(UpdateOffer, ShowsTheVersionTextAsWritten) {
  ManifestDocument d;
  ASSERT_TRUE(d.Load("<最新版本><版本信息 版本号=\" ３.３\" 下载地址=\"u\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>"));
  const auto offer = EvaluateManifest(d, 3.2, "C:\\R");
  ASSERT_TRUE(offer.has_value());
  EXPECT_EQ(offer->prompt, "发现有新版本可以更新！\r\n\r\n版本号： ３.３\r\n下载说明：");
}

TEST(UpdateOffer, NothingForTheSameOrAnUnreadableVersion) {
  const char* documents[] = {
      "<最新版本><版本信息 版本号=\"3.2\" 下载地址=\"u\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"3.2000001\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"v3.3\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"3.3\">",
  };
  for (const char* document : documents) {
    ManifestDocument d;
    d.Load(document);
    EXPECT_FALSE(EvaluateManifest(d, 3.2, "C:\\R").has_value()) << document;
  }
}

TEST(UpdateOffer, NothingWhenADownloadValueHoldsADoubleQuote) {
  const char* documents[] = {
      "<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"u&quot; x\" 文件标题=\"t\" 文件名=\"f\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"u\" 文件标题='t\"' 文件名=\"f\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"u\" 文件标题=\"t\" 文件名=\"&quot;\"/></最新版本>",
      "<最新版本><版本信息 版本号=\"3.3\" 下载地址=\"u\" 文件标题=\"t\" 文件名=\"f\" 升级说明='a\"b'/></最新版本>",
  };
  for (const char* document : documents) {
    ManifestDocument d;
    ASSERT_TRUE(d.Load(document)) << document;
    EXPECT_FALSE(EvaluateManifest(d, 3.2, "C:\\R").has_value()) << document;
  }
}

}  // namespace
}  // namespace ravkit::update
