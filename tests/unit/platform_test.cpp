#include <gtest/gtest.h>

#include "platform/ApiRows.h"
#include "platform/TextFormat.h"

namespace ravkit::platform {
namespace {

TEST(LibraryCandidates, FollowTheSearchOrderOfEachKindOfName) {
  EXPECT_EQ(LibraryCandidates("", "C:\\P"),
            (std::vector<std::string>{"Kernel32.dll", "Gdi32.dll", "User32.dll", "Advapi32.dll", "Mpr.dll",
                                      "Shell32.dll"}));
  EXPECT_EQ(LibraryCandidates("Kernel32.dll", "C:\\P"),
            (std::vector<std::string>{"C:\\P\\Kernel32.dll", "Kernel32.dll"}));
  EXPECT_EQ(LibraryCandidates("D:\\lib\\x.dll", "C:\\P"), (std::vector<std::string>{"D:\\lib\\x.dll"}));
}

TEST(MissingExportMessage, NamesTheLibraryWhenThereIsOne) {
  EXPECT_EQ(MissingExportMessage("user32.dll", "MessageBoxTimeoutA"),
            std::string("无法找到指定DLL库文件“user32.dll”中的输出命令“MessageBoxTimeoutA”"));
  EXPECT_EQ(MissingExportMessage("", "OpenEventA"), std::string("无法找到指定DLL库文件中的输出命令“OpenEventA”"));
}

TEST(ApiRows, IndexMatchesPositionAndNamedRowsKeepTheirLetterCase) {
  for (std::size_t i = 0; i < kApiRows.size(); ++i) EXPECT_EQ(kApiRows[i].index, static_cast<int>(i));
  EXPECT_EQ(kApiRows[7].library, "Kernel32.dll");
  EXPECT_EQ(kApiRows[11].library, "User32.dll");
  EXPECT_EQ(kApiRows[2].exportName, kApiRows[3].exportName);
}

TEST(FormatText, DoesNotMistakeATrailByteForAPlaceholder) {
  EXPECT_EQ(FormatText("a%sb%s", {"1", "2"}), "a1b2");
  // A lead byte followed by '%' is one character, not a placeholder.
  const std::string pattern = std::string("\x81%s") + "%s";
  EXPECT_EQ(FormatText(pattern, {"X"}), std::string("\x81%sX"));
}

}  // namespace
}  // namespace ravkit::platform
