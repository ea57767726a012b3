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
  const std::wstring system = L"C:\\Windows\\system32";
  EXPECT_EQ(LibraryCandidates("", system),
            (std::vector<std::wstring>{system + L"\\Kernel32.dll", system + L"\\Gdi32.dll", system + L"\\User32.dll",
                                       system + L"\\Advapi32.dll", system + L"\\Mpr.dll", system + L"\\Shell32.dll"}));
  EXPECT_EQ(LibraryCandidates("Kernel32.dll", system), (std::vector<std::wstring>{system + L"\\Kernel32.dll"}));
  EXPECT_EQ(LibraryCandidates("user32.dll", system), (std::vector<std::wstring>{system + L"\\user32.dll"}));
  EXPECT_EQ(LibraryCandidates("D:\\lib\\x.dll", system), (std::vector<std::wstring>{L"D:\\lib\\x.dll"}));
  // No system folder read: the system's own search, never "\\Kernel32.dll" at the drive's root.
  EXPECT_EQ(LibraryCandidates("Kernel32.dll", L""), (std::vector<std::wstring>{L"Kernel32.dll"}));
  // A system folder under a folder named in any script is kept as it is.
  const std::wstring elsewhere = L"C:\\윈도우\\系统";
  EXPECT_EQ(LibraryCandidates("user32.dll", elsewhere), (std::vector<std::wstring>{elsewhere + L"\\user32.dll"}));
  for (const ApiRow& row : kApiRows) {
    for (const std::wstring& file : LibraryCandidates(row.library, L"C:\\P")) {
      EXPECT_EQ(file.rfind(L"C:\\P\\", 0), 0u) << row.exportName;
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

TEST(WholePath, OnlyAPathWithAFolderIsActedOn) {
  // 400 characters: far beyond 260, still whole.
  std::wstring longPath = L"C:\\";
  for (int i = 0; i < 400; ++i) longPath += L"中";
  longPath += L"\\Ravkit.exe";
  struct Case {
    const char* what;
    std::optional<std::wstring> read;
    std::optional<std::wstring> path;
  };
  const Case cases[] = {
      {"Chinese", L"C:\\游戏\\Ravkit.exe", L"C:\\游戏\\Ravkit.exe"},
      {"Korean, which GBK cannot hold", L"C:\\게임도구\\Ravkit.exe", L"C:\\게임도구\\Ravkit.exe"},
      {"longer than 260 characters", longPath, longPath},
      {"nothing read", std::nullopt, std::nullopt},
      {"empty", L"", std::nullopt},
      {"a zero inside", std::wstring(L"C:\\a") + L'\0' + L"\\Ravkit.exe", std::nullopt},
      {"no folder", L"Ravkit.exe", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(WholePath(c.read), c.path) << c.what;
}

TEST(MissingExportMessage, NamesTheLibraryWhenThereIsOne) {
  EXPECT_EQ(MissingExportMessage("user32.dll", "MessageBoxTimeoutW"),
            std::string("无法找到指定DLL库文件“user32.dll”中的输出命令“MessageBoxTimeoutW”"));
  EXPECT_EQ(MissingExportMessage("", "OpenEventW"), std::string("无法找到指定DLL库文件中的输出命令“OpenEventW”"));
}

TEST(FormatText, ReadsPlaceholdersBetweenWholeCharacters) {
  EXPECT_EQ(FormatText("a%sb%s", {"1", "2"}), "a1b2");
  // '%' (0x25) is never the trail byte of a GBK character: after a lone lead byte it still starts
  // a placeholder, and a whole character before a placeholder is copied as it is.
  EXPECT_EQ(FormatText(std::string("\x81%s") + "%s", {"X", "Y"}), std::string("\x81XY"));
  EXPECT_EQ(FormatText("版本%s", {"3"}), std::string("版本3"));
}

TEST(ProgramPath, SplitsAtTheLastBackslash) {
  struct Case { const wchar_t* path; const wchar_t* directory; const wchar_t* name; };
  const Case cases[] = {
      {L"C:\\Ravkit.exe", L"C:", L"Ravkit.exe"},
      {L"Ravkit.exe", L"", L"Ravkit.exe"},
      {L"C:\\我的 游戏\\Ravkit.exe", L"C:\\我的 游戏", L"Ravkit.exe"},
      {L"C:\\誠\\誠.exe", L"C:\\誠", L"誠.exe"},
      {L"D:\\게임도구\\Ravkit.exe", L"D:\\게임도구", L"Ravkit.exe"},
  };
  for (const Case& c : cases) {
    const ProgramPath p = SplitProgramPath(c.path);
    EXPECT_EQ(p.directory, c.directory);
    EXPECT_EQ(p.executableName, c.name);
  }
}

TEST(KnownProgramPath, KeepsAFolderOnlyOfAWholePath) {
  struct Case {
    const char* what;
    std::optional<std::wstring> read;
    const wchar_t* directory;
    const wchar_t* name;
    bool whole;
  };
  const Case cases[] = {
      {"whole", L"C:\\我的 游戏\\Ravkit.exe", L"C:\\我的 游戏", L"Ravkit.exe", true},
      {"whole, in a folder GBK cannot name", L"C:\\게임\\Ravkit.exe", L"C:\\게임", L"Ravkit.exe", true},
      {"nothing read", std::nullopt, L"", L"", false},
      // No folder: the name stays for the single-instance guard.
      {"no folder", L"Ravkit.exe", L"", L"Ravkit.exe", false},
      {"a zero inside: the name up to it", std::wstring(L"C:\\A\\R.exe") + L'\0' + L"x", L"", L"R.exe", false},
  };
  for (const Case& c : cases) {
    const OwnProgram own = KnownProgramPath(c.read);
    EXPECT_EQ(own.path.directory, c.directory) << c.what;
    EXPECT_EQ(own.path.executableName, c.name) << c.what;
    EXPECT_EQ(own.whole, c.whole) << c.what;
  }
}

TEST(SingleInstance, IdentifierIsTheNameGivenOrTheSlashedFullPath) {
  const ProgramPath p{L"C:\\A\\B", L"Ravkit.exe"};
  EXPECT_EQ(SingleInstanceIdentifier(L"Ravkit.exe", p), L"Ravkit.exe");
  EXPECT_EQ(SingleInstanceIdentifier(L"", p), L"C:/A/B/Ravkit.exe");
  const ProgramPath korean{L"C:\\게임\\誠", L"R.exe"};
  const std::wstring slashed = L"C:/게임/誠/R.exe";
  EXPECT_EQ(SingleInstanceIdentifier(L"", korean), slashed);
}

TEST(MessageStyle, TaskModalIsAddedUnlessSystemModal) {
  EXPECT_EQ(TaskModalStyle(0x40), 0x2040u);
  EXPECT_EQ(TaskModalStyle(0x30), 0x2030u);
  EXPECT_EQ(TaskModalStyle(0x1040), 0x1040u);
  EXPECT_EQ(TaskModalStyle(0x2000), 0x2000u);
}

}  // namespace
}  // namespace ravkit::base
