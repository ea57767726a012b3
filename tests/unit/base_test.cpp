#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ApiRows.h"
#include "base/ProgramPath.h"
#include "base/TextFormat.h"
#include "platform/OwnPathRules.h"

namespace ravkit::base {
namespace {

using namespace ravkit::platform;

// Every library by its full path in the system folder, never from the program's folder.
TEST(LibraryCandidates, EveryNameIsLoadedFromTheSystemFolder) {
  const std::string system = "C:\\Windows\\system32";
  EXPECT_EQ(LibraryCandidates("", system),
            (std::vector<std::string>{system + "\\Kernel32.dll", system + "\\Gdi32.dll", system + "\\User32.dll",
                                      system + "\\Advapi32.dll", system + "\\Mpr.dll", system + "\\Shell32.dll"}));
  EXPECT_EQ(LibraryCandidates("Kernel32.dll", system), (std::vector<std::string>{system + "\\Kernel32.dll"}));
  EXPECT_EQ(LibraryCandidates("user32.dll", system), (std::vector<std::string>{system + "\\user32.dll"}));
  EXPECT_EQ(LibraryCandidates("D:\\lib\\x.dll", system), (std::vector<std::string>{"D:\\lib\\x.dll"}));
  // No system folder read: the system's own search, never "\\Kernel32.dll" at the drive's root.
  EXPECT_EQ(LibraryCandidates("Kernel32.dll", ""), (std::vector<std::string>{"Kernel32.dll"}));
  for (const ApiRow& row : kApiRows) {
    for (const std::string& file : LibraryCandidates(row.library, "C:\\P")) {
      EXPECT_EQ(file.rfind("C:\\P\\", 0), 0u) << row.exportName << ": " << file;
    }
  }
}

// A module at a path of `length` UTF-16 characters, answering as GetModuleFileNameW does: the
// path and its zero when both fit; otherwise as much as fits with a zero in the last place (older
// systems: no zero at all), and the buffer's size. Each buffer size asked with is kept.
struct FakeModuleFile {
  std::u16string path;
  bool olderSystem = false;  // a cut text keeps no zero
  std::size_t failingCall = 0;  // 1-based; 0: no call fails
  std::vector<std::size_t> capacities;

  std::size_t operator()(char16_t* buffer, std::size_t capacity) {
    capacities.push_back(capacity);
    if (capacities.size() == failingCall) return 0;
    if (path.size() < capacity) {
      path.copy(buffer, path.size());
      buffer[path.size()] = u'\0';
      return path.size();
    }
    const std::size_t kept = olderSystem ? capacity : capacity - 1;
    path.copy(buffer, kept);
    if (!olderSystem) buffer[kept] = u'\0';
    return capacity;
  }
};

// "C:\" then distinct CJK characters, so that a path cut anywhere differs from the whole one.
std::u16string PathOfLength(std::size_t length) {
  std::u16string path = u"C:\\";
  for (std::size_t i = 0; path.size() < length; ++i) path += static_cast<char16_t>(0x4E00 + i % 0x5000);
  path.resize(length);
  return path;
}

TEST(ReadGrowing, GrowsTheBufferUntilTheWholePathFits) {
  using Sizes = std::vector<std::size_t>;
  const Sizes all = {260, 520, 1040, 2080, 4160, 8320, 16640, 32768};
  struct Case {
    const char* what;
    std::size_t length;
    bool olderSystem;
    std::size_t failingCall;
    bool whole;  // the whole path comes back; otherwise none
    Sizes capacities;
  };
  const Case cases[] = {
      {"fits at once", 40, false, 0, true, {260}},
      {"with its zero exactly fills the first buffer", 259, false, 0, true, {260}},
      {"one longer: cut, read again", 260, false, 0, true, {260, 520}},
      {"cut on an older system, no zero", 300, true, 0, true, {260, 520}},
      {"a long path: grows twice", 600, false, 0, true, {260, 520, 1040}},
      {"the longest path fills the largest buffer", 32767, false, 0, true, all},
      {"longer than any path: none", 32768, false, 0, false, all},
      {"the system fails", 40, false, 1, false, {260}},
      {"the system fails after a cut", 300, false, 2, false, {260, 520}},
  };
  for (const Case& c : cases) {
    FakeModuleFile module{PathOfLength(c.length), c.olderSystem, c.failingCall, {}};
    const std::optional<std::u16string> read = ReadGrowing<char16_t>(module);
    EXPECT_EQ(read.has_value(), c.whole) << c.what;
    if (read) {
      EXPECT_EQ(read->size(), module.path.size()) << c.what;
      EXPECT_TRUE(*read == module.path) << c.what;
    }
    EXPECT_EQ(module.capacities, c.capacities) << c.what;
  }
}

TEST(WholePath, OnlyAnExactConversionWithAFolderIsActedOn) {
  // 200 CJK characters (400 GBK bytes): far beyond 260 bytes, still whole.
  std::string longPath = "C:\\";
  for (int i = 0; i < 200; ++i) longPath += "中";
  longPath += "\\Ravkit.exe";
  struct Case {
    const char* what;
    NarrowedPath narrowed;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"exact", {true, false, "C:\\游戏\\Ravkit.exe"}, "C:\\游戏\\Ravkit.exe"},
      {"exact and longer than 260 bytes", {true, false, longPath}, longPath},
      {"a character GBK lacks, stood in for", {true, true, "C:\\?\\Ravkit.exe"}, std::nullopt},
      {"not converted", {false, false, "C:\\游戏\\Ravkit.exe"}, std::nullopt},
      {"nothing read", {}, std::nullopt},
      {"a zero inside", {true, false, std::string("C:\\a") + '\0' + "\\Ravkit.exe"}, std::nullopt},
      {"no folder", {true, false, "Ravkit.exe"}, std::nullopt},
      // "誠" is D5 5C in GBK: its trail byte is no separator, so this names no folder.
      {"only a trail byte 0x5C", {true, false, "C:誠.exe"}, std::nullopt},
      // A lone 0x80 (a single byte) does not swallow the backslash after it.
      {"a backslash after 0x80", {true, false, "\x80\\R.exe"}, "\x80\\R.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(WholePath(c.narrowed), c.path) << c.what;
}

TEST(MissingExportMessage, NamesTheLibraryWhenThereIsOne) {
  EXPECT_EQ(MissingExportMessage("user32.dll", "MessageBoxTimeoutA"),
            std::string("无法找到指定DLL库文件“user32.dll”中的输出命令“MessageBoxTimeoutA”"));
  EXPECT_EQ(MissingExportMessage("", "OpenEventA"), std::string("无法找到指定DLL库文件中的输出命令“OpenEventA”"));
}

TEST(FormatText, ReadsPlaceholdersBetweenWholeCharacters) {
  EXPECT_EQ(FormatText("a%sb%s", {"1", "2"}), "a1b2");
  // '%' (0x25) is never the trail byte of a GBK character: after a lone lead byte it still starts
  // a placeholder, and a whole character before a placeholder is copied as it is.
  EXPECT_EQ(FormatText(std::string("\x81%s") + "%s", {"X", "Y"}), std::string("\x81XY"));
  EXPECT_EQ(FormatText("版本%s", {"3"}), std::string("版本3"));
}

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

}  // namespace
}  // namespace ravkit::base
