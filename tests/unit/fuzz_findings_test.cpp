// Inputs the fuzz targets found, kept as cases so the faults stay fixed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "IconvWide.h"
#include "install/ZipEntryPath.h"

namespace ravkit::updater {
namespace {

using namespace ravkit::install;

// An entry's stored name as the Updater takes it: read (unmarked: GBK), then held to the rule.
std::optional<ZipEntryTarget> Entry(const std::string& stored) {
  const std::optional<std::wstring> name = ZipEntryName(stored, false, fakes::IconvGbk());
  return name ? SafeZipEntryPath(*name) : std::nullopt;
}

TEST(FuzzFindings, ALeadByteDoesNotHideAColonOrSeparatorFromTheZipPathRule) {
  // 0xA4 followed by ':' is no GBK character: Windows reads the ':' and the name must be refused.
  EXPECT_FALSE(Entry(std::string("\xA4:\\Sw\xC1sd", 8)));
  // 0xA4 before '/' stands alone, so the '/' separates and the ".." component is seen.
  EXPECT_FALSE(Entry(std::string("\xA4/..\\evil.exe")));
  // 0xFF is no lead byte: it cannot take the separator after it, so the ".." is seen.
  EXPECT_FALSE(Entry(std::string("d\\\xFF\xFF\\..\\e")));
  // A real character whose trail byte is 0x5C stays one character.
  const auto kept = Entry(std::string("\xD5\x5C.txt"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->relativePath, L"誠.txt");
}

}  // namespace
}  // namespace ravkit::updater
