// Every text of both programs as the player must read it on any Windows: each GBK text converted
// from code page 936 to UTF-16, as the programs hand it to the wide functions, gives exactly the
// characters written here as UTF-16, and converts back to the same bytes. A name in a script
// outside GBK (Korean) survives the portable path pieces: UTF-8 and back, and the wide command line.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IconvConversions.h"
#include "base/Texts.h"
#include "common/CommandLineSplit.h"
#include "common/UpdaterCall.h"
#include "common/WideUtf8.h"
#include "ui/AboutText.h"
#include "updater/UpdaterTexts.h"

namespace ravkit {
namespace {

struct TextRow {
  std::string name;
  std::string gbk;        // as the program keeps it (the compiler writes narrow literals in GBK)
  std::u16string shown;   // the characters the player must read
};

#define ROW(space, constant, ...) TextRow{#space "::" #constant, space::constant, __VA_ARGS__}

const std::vector<TextRow>& Texts() {
  static const std::vector<TextRow> rows{
      ROW(text, kWindowTitle, u"Ravkit"),
      ROW(text, kMenuTop, u"菜单"),
      ROW(text, kMenuUpgrade, u"升级"),
      ROW(text, kMenuCheckUpdate, u"检测升级"),
      ROW(text, kMenuAbout, u"关于"),
      ROW(text, kCaptionPowerLoad, u"电力负载为0"),
      ROW(text, kCaptionFastBuild, u"快速建造"),
      ROW(text, kCaptionMoney, u"金钱"),
      ROW(text, kCaptionPower, u"电量"),
      ROW(text, kHotkeyPowerLoad, u"快捷键：Ctrl+Shift+F1"),
      ROW(text, kHotkeyFastBuild, u"快捷键：Ctrl+Shift+F2"),
      ROW(text, kHotkeyMoney, u"快捷键：Ctrl+Shift+F3"),
      ROW(text, kHotkeyPower, u"快捷键：Ctrl+Shift+F4"),
      ROW(text, kAlreadyRunning, u"程序已运行，请确定！"),
      ROW(text, kNoticeTitle, u"提示信息"),
      ROW(text, kErrorTitle, u"错误"),
      ROW(text, kErrorHead, u"运行时出错!\r\n\r\n"),
      ROW(text, kErrorCodePrefix, u"错误代码："),
      ROW(text, kErrorMessagePrefix, u"错误信息："),
      ROW(text, kErrorWindowFailed, u"载入启动窗口失败"),
      ROW(text, kErrorExportInLibrary, u"无法找到指定DLL库文件“%s”中的输出命令“%s”"),
      ROW(text, kErrorExport, u"无法找到指定DLL库文件中的输出命令“%s”"),
      ROW(text, kErrorStack, u"调用DLL命令后发现堆栈错误"),
      ROW(text, kGameName, u"红警2共和国之辉"),
      ROW(text, kGameNotRunning, u"红警2共和国之辉未运行"),
      ROW(text, kGameRestarted, u"由于红警2共和国之辉已重启，请重新选择需要的辅助"),
      ROW(text, kGameNoticeTitle, u"游戏辅助提示"),
      ROW(text, kGameNoAccess, u"已找到红警2共和国之辉，但没有权限修改它，辅助功能将不起作用。\r\n" u"请以与游戏相同的权限运行本程序（游戏以管理员身份运行时，请右键本程序选择“以管理员身份运行”）。"),
      ROW(text, kPowerDialogTitle, u"电力"),
      ROW(text, kPowerPrompt, u"请输入电量"),
      ROW(text, kMoneyDialogTitle, u"金钱"),
      ROW(text, kMoneyPrompt, u"请输入金钱数"),
      ROW(text, kLockInitialText, u"10000"),
      ROW(text, kDialogOk, u"确认输入(&O)"),
      ROW(text, kDialogCancel, u"取消(&C)"),
      ROW(text, kDialogFont, u"宋体"),
      ROW(text, kVersionPrefix, u"版本号："),
      ROW(text, kAboutTitle, u"关于作者"),
      ROW(text, kAboutMaker, u"作者：虚构工作室（示例）"),
      ROW(text, kAboutContact, u" 联系电话：000-0000-0000（虚构）"),
      ROW(text, kTitleChecking, u"检测升级中..."),
      ROW(text, kTitleNoNewVersion, u"未检测到新版本"),
      ROW(text, kServerUnreachable, u"未接通升级服务器"),
      ROW(text, kUpdatePromptHead, u"发现有新版本可以更新！\r\n\r\n版本号："),
      ROW(text, kUpdatePromptNotes, u"\r\n下载说明："),
      ROW(text, kUpdatePromptTitle, u"版本升级"),
      ROW(text, kUpdaterNotReplaced, u"升级程序文件“升级文件\\update.exe”正被其他程序占用，无法换成本程序自带的版本，因此没有启动升级。\r\n" u"请关闭占用它的程序后再检测升级。"),
      ROW(text, kUpdaterFolderNotOwn, u"升级文件夹“升级文件”不是本程序自己的文件夹（它是链接或文件），因此没有启动升级。\r\n" u"请移走它后再检测升级。"),
      ROW(text, kUpdatePathUnreadable, u"本程序所在的路径无法完整读取，因此不能升级。\r\n" u"请把程序移到其他文件夹后再检测升级。"),
      ROW(text, kUpdaterNotStarted, u"无法启动升级程序，本程序继续运行。\r\n原因："),
      ROW(text, kInstallNotMended, u"上次升级没有完成，原来的文件未能全部恢复。\r\n备份保存在“升级文件\\e_backup”中，程序每次启动时都会再次尝试恢复。"),
      ROW(text, kInstallWorkFolderNotOwn, u"上次升级没有完成，但“升级文件”中的工作文件夹不是本程序自己的文件夹（它是链接或文件），因此原来的文件没有恢复。\r\n" u"请移走它后再启动程序。"),
      ROW(updater_call, kToken, u"调用凭证"),
      ROW(updater_call, kRunWord, u"运行"),
      ROW(updater_call, kProgramFile, u"Ravkit.exe"),
      ROW(updater::text, kBadCallText, u"程序调用参数错误！"),
      ROW(updater::text, kBadCallCaption, u"信息："),
      ROW(updater::text, kWindowCaption, u"下载管理器"),
      ROW(updater::text, kHeaderName, u"任务名称"),
      ROW(updater::text, kHeaderSize, u"任务大小"),
      ROW(updater::text, kHeaderProgress, u"下载进度"),
      ROW(updater::text, kHeaderSpeed, u"下载速度"),
      ROW(updater::text, kHeaderAction, u"相关操作"),
      ROW(updater::text, kFeedbackLabel, u"反馈"),
      ROW(updater::text, kDownloadStarted, u"下载开始"),
      ROW(updater::text, kDownloadEnded, u"下载结束"),
      ROW(updater::text, kSizeUnit, u"K"),
      ROW(updater::text, kSpeedUnit, u"KB/s"),
      ROW(updater::text, kLogTaskPrefix, u"执行下载任务"),
      ROW(updater::text, kNoticeStarted, u" #传送常量.下载上传开始\r\n"),
      ROW(updater::text, kNoticeEnded, u" #传送常量.下载上传结束\r\n"),
      ROW(updater::text, kNoticeRange, u" #传送常量.下载数据范围\r\n"),
      ROW(updater::text, kNoticeContinues, u" #传送常量.下载线程继续下载\r\n"),
      ROW(updater::text, kNoticeThreadEnded, u" #传送常量.线程正常结束\r\n"),
      ROW(updater::text, kNoticeThreadFailed, u" #传送常量.线程异常结束\r\n"),
      ROW(updater::text, kNoticeData, u" #传送常量.收到数据\r\n"),
      ROW(updater::text, kNoticeSameName, u" #传送常量.存在同名文件\r\n"),
      ROW(updater::text, kNoticeUnknownPrefix, u"未知消息 "),
      ROW(updater::text, kLineEnd, u"\r\n"),
      ROW(updater::text, kLogWaitingPrefix, u"等待 "),
      ROW(updater::text, kLogWaitingSuffix, u" 退出后安装\r\n"),
      ROW(updater::text, kWaitText, u"请等待下载完成..."),
      ROW(updater::text, kWaitCaption, u"提示信息"),
      ROW(updater::text, kRefusedCaption, u"提示信息"),
      ROW(updater::text, kSignatureRefused, u"升级文件未通过发布者签名校验，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kUnpackRefused, u"升级文件无法完整解压，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kCopyRefused, u"升级文件无法完整复制到程序文件夹，已恢复原来的文件，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kOlderReleaseRefused, u"升级文件不比当前版本新，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kVersionUnreadable, u"升级文件的版本号不是规定的写法，无法判断新旧，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kNameRefused, u"升级文件中有不能写入程序文件夹的文件名，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kProgramStillRunning, u"程序仍在运行，升级文件没有安装。\r\n请关闭程序后重新检测升级。"),
      ROW(updater::text, kOwnPathUnreadable, u"升级程序所在的路径无法完整读取，没有安装任何文件。\r\n" u"请把程序移到其他文件夹后，再启动程序检测升级。"),
      ROW(updater::text, kEarlierInstallNotRestored, u"上次升级没有完成，原来的文件未能全部恢复，这次升级没有进行。\r\n程序每次启动时都会再次尝试恢复原来的文件。"),
      ROW(updater::text, kUpdateDidNotStart, u"升级后的程序没有正常启动，已恢复原来的文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kCopyNotPutBack, u"升级文件无法完整复制到程序文件夹，原来的文件也未能全部恢复。\r\n程序每次启动时都会再次尝试恢复原来的文件。"),
      ROW(updater::text, kNotFinal, u"升级后的程序已经启动，但升级未能最终完成：升级记录无法改写。\r\n程序下次启动时将恢复原来的版本。"),
      ROW(updater::text, kUpdateNotBegun, u"升级无法开始，没有安装任何文件。\r\n程序将以原来的版本重新启动。"),
      ROW(updater::text, kNotFinalNotStarted, u"升级文件已经复制到程序文件夹，但升级未能最终完成：升级记录无法改写。\r\n程序将以原来的版本重新启动。"),
      // The texts made of the ones above.
      TextRow{"VersionLabelText(3.2)", ui::VersionLabelText(3.2), u"版本号：3.2"},
      TextRow{"AboutFirstFormText()", ui::AboutFirstFormText(),
              u"作者：虚构工作室（示例）\r\n\r\n 联系电话：000-0000-0000（虚构）"},
      TextRow{"AboutCountdownText(5)", ui::AboutCountdownText(5),
              u"作者：虚构工作室（示例）   (5)\r\n\r\n 联系电话：000-0000-0000（虚构）"},
  };
  return rows;
}

#undef ROW

// The characters `bytes` stand for in a code page (iconv's name of it).
std::optional<std::u16string> Utf16From(const std::string& bytes, const char* codePage) {
  const std::optional<std::string> wide = fakes::Iconv(bytes, "UTF-16LE", codePage);
  if (!wide || wide->size() % 2 != 0) return std::nullopt;
  std::u16string out;
  for (std::size_t i = 0; i < wide->size(); i += 2)
    out += static_cast<char16_t>(static_cast<unsigned char>((*wide)[i]) | static_cast<unsigned char>((*wide)[i + 1]) << 8);
  return out;
}

std::optional<std::string> GbkFromUtf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return fakes::Iconv(bytes, "CP936", "UTF-16LE");
}

TEST(TextsOnEveryCodePage, EachTextReadsAsWrittenThroughCodePage936AndBack) {
  for (const TextRow& row : Texts()) {
    const std::optional<std::u16string> shown = Utf16From(row.gbk, "CP936");
    ASSERT_TRUE(shown.has_value()) << row.name << " is no GBK";
    EXPECT_TRUE(*shown == row.shown) << row.name << " reads otherwise";
    EXPECT_EQ(GbkFromUtf16(row.shown), row.gbk) << row.name << " does not convert back to its bytes";
  }
}

// The check itself: the same bytes read in another system's code page, as the "A" functions read
// them there, are other characters (a Western Windows showed these).
TEST(TextsOnEveryCodePage, TheBytesReadInAnotherCodePageAreOtherCharacters) {
  EXPECT_TRUE(Utf16From(text::kCaptionPowerLoad, "CP1252") == u"\u00B5\u00E7\u00C1\u00A6\u00B8\u00BA\u00D4\u00D8\u00CE\u00AA0");
  EXPECT_FALSE(Utf16From(text::kCaptionPowerLoad, "CP1252") == u"电力负载为0");
  EXPECT_FALSE(Utf16From(text::kCaptionPowerLoad, "CP950") == u"电力负载为0");
}

// Every narrow text constant of both programs has its row: a text added without one fails here.
TEST(TextsOnEveryCodePage, EveryTextConstantHasItsRow) {
  // The game's process name is looked for, never shown.
  const std::set<std::string> notShown{"text::kGameExe"};
  std::set<std::string> rows;
  for (const TextRow& row : Texts()) rows.insert(row.name);
  const std::regex constant(R"(inline constexpr char (k\w+)\[\])");
  for (const auto& [space, header] : {std::pair<std::string, std::string>{"text", "src/base/Texts.h"},
                                      {"updater::text", "src/updater/UpdaterTexts.h"}}) {
    std::ifstream file(std::string(RAVKIT_SOURCE_DIR) + "/" + header);
    ASSERT_TRUE(file) << header;
    std::stringstream all;
    all << file.rdbuf();
    const std::string source = all.str();
    int found = 0;
    for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it, ++found) {
      const std::string name = space + "::" + (*it)[1].str();
      EXPECT_TRUE(rows.count(name) || notShown.count(name)) << name << " has no row";
    }
    EXPECT_GT(found, 20) << header;
  }
}

// A folder named in Korean, which no Chinese code page can write: through UTF-8 (the install's
// journal, marked archive names) and the wide command line it keeps every character.
TEST(TextsOnEveryCodePage, AKoreanNameSurvivesThePortablePathPieces) {
  struct Case { std::wstring wide; std::u8string utf8; };
  const Case cases[] = {
      {L"게임도구", u8"게임도구"},
      {L"C:\\게임도구\\红警助手\\Ravkit.exe", u8"C:\\게임도구\\红警助手\\Ravkit.exe"},
      {L"升级文件\\e_backup\\게임 도구.txt", u8"升级文件\\e_backup\\게임 도구.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8FromWide(c.wide), fakes::U8(c.utf8));
    EXPECT_EQ(WideFromUtf8(fakes::U8(c.utf8)), c.wide);
  }
  // Outside the checking macros, which would spell their arguments out in the narrow (GBK) set.
  const std::wstring line = L"\"C:\\게임도구\\升级文件\\update.exe\" 调用凭证 \"C:\\게임 도구\\红警助手\" 게임도구.exe";
  const std::vector<std::wstring> expected{L"调用凭证", L"C:\\게임 도구\\红警助手", L"게임도구.exe"};
  EXPECT_EQ(cmdline::SplitCommandLine(line), expected);
}

}  // namespace
}  // namespace ravkit
