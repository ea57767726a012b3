#include <gtest/gtest.h>

#include "app/FatalError.h"
#include "common/Texts.h"
#include "platform/ProgramPath.h"

namespace ravkit::app {
namespace {

using namespace platform;

TEST(ProgramPath, SplitsAtTheLastBackslash) {
  struct Case { const char* path; const char* directory; const char* name; };
  const Case cases[] = {
      {"C:\\Games\\Ravkit\\Ravkit.exe", "C:\\Games\\Ravkit", "Ravkit.exe"},
      {"C:\\Ravkit.exe", "C:", "Ravkit.exe"},
      {"Ravkit.exe", "", "Ravkit.exe"},
      {"C:\\我的 游戏\\Ravkit.exe", "C:\\我的 游戏", "Ravkit.exe"},
      // "誠" is 0xD5 0x5C in GBK: its second byte is not a separator.
      {"C:\\誠\\誠.exe", "C:\\誠", "誠.exe"},
      // A folder ending in "€" (0x80, a single byte in code page 936): the backslash after it
      // still separates.
      {"C:\\a\x80\\Ravkit.exe", "C:\\a\x80", "Ravkit.exe"},
  };
  for (const Case& c : cases) {
    const ProgramPath p = SplitProgramPath(c.path);
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.executableName, c.name) << c.path;
  }
}

TEST(KnownProgramPath, KeepsAFolderOnlyOfAWholePath) {
  struct Case {
    const char* what;
    NarrowedPath narrowed;
    const char* directory;
    const char* name;
    bool whole;
  };
  const Case cases[] = {
      {"whole", {true, false, "C:\\我的 游戏\\Ravkit.exe"}, "C:\\我的 游戏", "Ravkit.exe", true},
      // The folder has a character GBK lacks: no folder; the name stays for the single-instance guard.
      {"stand-in in the folder", {true, true, "C:\\?\\Ravkit.exe"}, "", "Ravkit.exe", false},
      {"stand-in in the name", {true, true, "C:\\A\\R?.exe"}, "", "R?.exe", false},
      {"nothing converted", {false, false, ""}, "", "", false},
      {"no folder", {true, false, "Ravkit.exe"}, "", "Ravkit.exe", false},
  };
  for (const Case& c : cases) {
    const OwnProgram own = KnownProgramPath(c.narrowed);
    EXPECT_EQ(own.path.directory, c.directory) << c.what;
    EXPECT_EQ(own.path.executableName, c.name) << c.what;
    EXPECT_EQ(own.whole, c.whole) << c.what;
  }
}

TEST(SingleInstance, IdentifierIsTheNameGivenOrTheSlashedFullPath) {
  const ProgramPath p{"C:\\A\\B", "Ravkit.exe"};
  EXPECT_EQ(SingleInstanceIdentifier("Ravkit.exe", p), "Ravkit.exe");
  EXPECT_EQ(SingleInstanceIdentifier("", p), "C:/A/B/Ravkit.exe");
  // Every separator is turned, also one after a "€"; the trail byte of "誠" (0x5C) is not one.
  EXPECT_EQ(SingleInstanceIdentifier("", ProgramPath{"C:\\\x80\\誠", "R.exe"}), "C:/\x80/誠/R.exe");
}

TEST(MessageStyle, TaskModalIsAddedUnlessSystemModal) {
  EXPECT_EQ(TaskModalStyle(0x40), 0x2040u);
  EXPECT_EQ(TaskModalStyle(0x30), 0x2030u);
  EXPECT_EQ(TaskModalStyle(0x1040), 0x1040u);
  EXPECT_EQ(TaskModalStyle(0x2000), 0x2000u);
}

TEST(FatalErrorText, HasHeadCodeAndMessageLines) {
  EXPECT_EQ(FatalErrorText(std::nullopt, text::kErrorWindowFailed),
            std::string("运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n"));
  EXPECT_EQ(FatalErrorText(6, text::kErrorStack),
            std::string("运行时出错!\r\n\r\n错误代码：6\r\n\r\n错误信息：调用DLL命令后发现堆栈错误\r\n"));
  EXPECT_EQ(FatalErrorText(std::nullopt, ""), std::string("运行时出错!\r\n\r\n"));
}

}  // namespace
}  // namespace ravkit::app
