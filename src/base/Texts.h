// Every text that Ravkit shows or sends, in one place, exactly as the user sees it.
// The compiler stores narrow literals in GBK (code page 936), which is what the "A" functions expect.
#pragma once

namespace ravkit::text {

// Main window
inline constexpr char kWindowTitle[] = "Ravkit";
inline constexpr char kMenuTop[] = "菜单";
inline constexpr char kMenuUpgrade[] = "升级";
inline constexpr char kMenuCheckUpdate[] = "检测升级";
inline constexpr char kMenuAbout[] = "关于";
inline constexpr char kCaptionPowerLoad[] = "电力负载为0";
inline constexpr char kCaptionFastBuild[] = "快速建造";
inline constexpr char kCaptionMoney[] = "金钱";
inline constexpr char kCaptionPower[] = "电量";
// Tooltips of the check boxes: the global key of each.
inline constexpr char kHotkeyPowerLoad[] = "快捷键：Ctrl+Shift+F1";
inline constexpr char kHotkeyFastBuild[] = "快捷键：Ctrl+Shift+F2";
inline constexpr char kHotkeyMoney[] = "快捷键：Ctrl+Shift+F3";
inline constexpr char kHotkeyPower[] = "快捷键：Ctrl+Shift+F4";

// Start-up and single instance
inline constexpr char kAlreadyRunning[] = "程序已运行，请确定！";
inline constexpr char kNoticeTitle[] = "提示信息";

// Fatal error report
inline constexpr char kErrorTitle[] = "错误";
inline constexpr char kErrorHead[] = "运行时出错!\r\n\r\n";
inline constexpr char kErrorCodePrefix[] = "错误代码：";
inline constexpr char kErrorMessagePrefix[] = "错误信息：";
inline constexpr char kErrorWindowFailed[] = "载入启动窗口失败";
inline constexpr char kErrorExportInLibrary[] = "无法找到指定DLL库文件“%s”中的输出命令“%s”";
inline constexpr char kErrorExport[] = "无法找到指定DLL库文件中的输出命令“%s”";
inline constexpr char kErrorStack[] = "调用DLL命令后发现堆栈错误";
inline constexpr int kErrorStackCode = 6;

// Game status and restart notice
inline constexpr char kGameName[] = "红警2共和国之辉";
inline constexpr char kGameNotRunning[] = "红警2共和国之辉未运行";
inline constexpr char kGameRestarted[] = "由于红警2共和国之辉已重启，请重新选择需要的辅助";
inline constexpr char kGameNoticeTitle[] = "游戏辅助提示";
// The game runs but could not be opened with the rights the features need.
inline constexpr char kGameNoAccess[] =
    "已找到红警2共和国之辉，但没有权限修改它，辅助功能将不起作用。\r\n"
    "请以与游戏相同的权限运行本程序（游戏以管理员身份运行时，请右键本程序选择“以管理员身份运行”）。";
// The game's process name, as the system's process list spells it (UTF-16).
inline constexpr wchar_t kGameExe[] = L"Game.exe";

// Value lock input dialogs
inline constexpr char kPowerDialogTitle[] = "电力";
inline constexpr char kPowerPrompt[] = "请输入电量";
inline constexpr char kMoneyDialogTitle[] = "金钱";
inline constexpr char kMoneyPrompt[] = "请输入金钱数";
inline constexpr char kLockInitialText[] = "10000";
inline constexpr char kDialogOk[] = "确认输入(&O)";
inline constexpr char kDialogCancel[] = "取消(&C)";
inline constexpr char kDialogFont[] = "宋体";

// Version line and About box
inline constexpr char kVersionPrefix[] = "版本号：";
inline constexpr char kAboutTitle[] = "关于作者";
// The maker is fictional: Ravkit is written by an imaginary studio.
inline constexpr char kAboutMaker[] = "作者：虚构工作室（示例）";
inline constexpr char kAboutContact[] = " 联系电话：000-0000-0000（虚构）";

// Update check
inline constexpr char kTitleChecking[] = "检测升级中...";
inline constexpr char kTitleNoNewVersion[] = "未检测到新版本";
inline constexpr char kServerUnreachable[] = "未接通升级服务器";
inline constexpr char kUpdatePromptHead[] = "发现有新版本可以更新！\r\n\r\n版本号：";
inline constexpr char kUpdatePromptNotes[] = "\r\n下载说明：";
inline constexpr char kUpdatePromptTitle[] = "版本升级";
// The Updater's file could not be made the one this program carries (held by another program): it
// is not started.
inline constexpr char kUpdaterNotReplaced[] =
    "升级程序文件“升级文件\\update.exe”正被其他程序占用，无法换成本程序自带的版本，因此没有启动升级。\r\n"
    "请关闭占用它的程序后再检测升级。";
// The Updater's folder is a link or a file, not a folder of this program's own: nothing is written
// through it, and the Updater is not started.
inline constexpr char kUpdaterFolderNotOwn[] =
    "升级文件夹“升级文件”不是本程序自己的文件夹（它是链接或文件），因此没有启动升级。\r\n"
    "请移走它后再检测升级。";
// The program's own path could not be read whole (the system gave none, or one without a folder):
// the update's folders would be built from a path that is not this program's, so no update is
// checked for.
inline constexpr char kUpdatePathUnreadable[] =
    "本程序所在的路径无法完整读取，因此不能升级。\r\n"
    "请把程序移到其他文件夹后再检测升级。";
// The Updater could not be started; the system's own words follow.
inline constexpr char kUpdaterNotStarted[] = "无法启动升级程序，本程序继续运行。\r\n原因：";
// At start-up: an install that ended part-way could not be undone; its backup stays.
inline constexpr char kInstallNotMended[] =
    "上次升级没有完成，原来的文件未能全部恢复。\r\n备份保存在“升级文件\\e_backup”中，程序每次启动时都会再次尝试恢复。";
// At start-up: an install that ended part-way left its backup, but a work folder of it (the backup,
// or the folder a running program's image is renamed into) is a link or a file: nothing behind it
// is touched and nothing is put back.
inline constexpr char kInstallWorkFolderNotOwn[] =
    "上次升级没有完成，但“升级文件”中的工作文件夹不是本程序自己的文件夹（它是链接或文件），因此原来的文件没有恢复。\r\n"
    "请移走它后再启动程序。";
// The manifest's element path and attribute names, as its UTF-8 text spells them: the document is
// read as UTF-8 and each value converted on its own (update/UpdateOffer.h).
inline constexpr char8_t kManifestPath[] = u8"最新版本/版本信息";
inline constexpr char8_t kAttrVersion[] = u8"版本号";
inline constexpr char8_t kAttrNotes[] = u8"升级说明";
inline constexpr char8_t kAttrUrl[] = u8"下载地址";
inline constexpr char8_t kAttrTitle[] = u8"文件标题";
inline constexpr char8_t kAttrFileName[] = u8"文件名";
// Sent as UTF-8 (percent-encoded), whatever the program's own code page.
inline constexpr char8_t kManifestUrlPath[] = u8"/红警2共和国之辉.xml";

}  // namespace ravkit::text
