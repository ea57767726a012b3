#include <gtest/gtest.h>

#include <string>

#include "common/WideUtf8.h"
#include "install/InstallPaths.h"

namespace ravkit::install {
namespace {

// The program-is-up value a run finds in its environment: its folder's signal name, "-" and the
// digits one install made; nothing else sets the signal.
TEST(IsOwnProgramUpName, OnlyThisFoldersNameWithDigitsAfterIt) {
  const std::string name = InstallLockName("C:\\游戏\\Ravkit") + "-up";
  const std::wstring mine(name.begin(), name.end());
  const std::string otherName = InstallLockName("D:\\Games\\RA2") + "-up";
  const std::wstring other(otherName.begin(), otherName.end());
  struct Case { std::wstring given; bool own; };
  const Case cases[] = {
      {mine + L"-0123456789abcdef0123456789abcdef", true},
      {mine + L"-x", true},
      {mine + L"-", false},                    // the name alone: no install made it
      {mine, false},
      {mine + L"x-0123", false},               // another name that starts with this one
      {mine.substr(0, mine.size() - 1) + L"-0123", false},
      {other + L"-0123456789abcdef0123456789abcdef", false},  // another folder's install
      {L"", false},
      {L"-0123", false},
      {L"rAVKITiNSTALL" + mine.substr(13) + L"-0123", false},  // the letter case counts
      {std::wstring(L"\0", 1) + mine + L"-0123", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnProgramUpName(c.given, name), c.own) << Utf8FromWide(c.given);
}

}  // namespace
}  // namespace ravkit::install
