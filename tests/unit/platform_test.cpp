#include <gtest/gtest.h>

#include <iterator>
#include <string_view>
#include <utility>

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

// Every call names its row by the Api value: each must sit at that row and name the system
// function it stands for (its export name as the system libraries give it). Rows 2 and 3 are the
// same function, declared twice for a text and for a number.
TEST(ApiRows, EachApiSitsAtItsRowAndNamesTheSystemFunctionItCalls) {
  for (std::size_t i = 0; i < kApiRows.size(); ++i) EXPECT_EQ(kApiRows[i].index, static_cast<int>(i));
  const std::pair<Api, std::string_view> functions[] = {
      {Api::LoadLibraryA, "LoadLibraryA"},
      {Api::GetProcAddress, "GetProcAddress"},
      {Api::LstrcpynText, "lstrcpyn"},
      {Api::LstrcpynInt, "lstrcpyn"},
      {Api::CallWindowProcA, "CallWindowProcA"},
      {Api::WriteProcessMemory, "WriteProcessMemory"},
      {Api::OpenEventA, "OpenEventA"},
      {Api::CreateEventA, "CreateEventA"},
      {Api::OpenProcess, "OpenProcess"},
      {Api::ReadProcessMemory, "ReadProcessMemory"},
      {Api::FindWindowA, "FindWindowA"},
      {Api::SetDlgItemTextA, "SetDlgItemTextA"},
      {Api::PostMessageA, "PostMessageA"},
      {Api::CreateToolhelp32Snapshot, "CreateToolhelp32Snapshot"},
      {Api::Process32First, "Process32First"},
      {Api::CloseHandle, "CloseHandle"},
      {Api::Process32Next, "Process32Next"},
      {Api::MessageBoxTimeoutA, "MessageBoxTimeoutA"},
      {Api::MultiByteToWideChar, "MultiByteToWideChar"},
      {Api::WideCharToMultiByte, "WideCharToMultiByte"},
  };
  ASSERT_EQ(std::size(functions), kApiRows.size());
  for (const auto& [api, name] : functions) {
    EXPECT_EQ(kApiRows.at(static_cast<std::size_t>(api)).exportName, name) << static_cast<int>(api);
  }
}

TEST(FormatText, ReadsPlaceholdersBetweenWholeCharacters) {
  EXPECT_EQ(FormatText("a%sb%s", {"1", "2"}), "a1b2");
  // '%' (0x25) is never the trail byte of a GBK character: after a lone lead byte it still starts
  // a placeholder, and a whole character before a placeholder is copied as it is.
  EXPECT_EQ(FormatText(std::string("\x81%s") + "%s", {"X", "Y"}), std::string("\x81XY"));
  EXPECT_EQ(FormatText("版本%s", {"3"}), std::string("版本3"));
}

}  // namespace
}  // namespace ravkit::platform
