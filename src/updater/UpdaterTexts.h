// Every text that update.exe shows or writes into its log, exactly as the user sees it.
// The compiler stores narrow literals in GBK (code page 936), the form every text keeps inside;
// where one meets Windows it is converted from code page 936 (by name, never the system's) to
// UTF-16 for the wide function (platform/WideText.h).
#pragma once

namespace ravkit::updater::text {

// Command line (its fixed items: common/UpdaterCall.h)
inline constexpr char kBadCallText[] = "程序调用参数错误！";
inline constexpr char kBadCallCaption[] = "信息：";

// Download window
inline constexpr char kWindowCaption[] = "下载管理器";
inline constexpr char kHeaderName[] = "任务名称";
inline constexpr char kHeaderSize[] = "任务大小";
inline constexpr char kHeaderProgress[] = "下载进度";
inline constexpr char kHeaderSpeed[] = "下载速度";
inline constexpr char kHeaderAction[] = "相关操作";
inline constexpr char kFeedbackLabel[] = "反馈";
inline constexpr char kDownloadStarted[] = "下载开始";
inline constexpr char kDownloadEnded[] = "下载结束";
inline constexpr char kSizeUnit[] = "K";
inline constexpr char kSpeedUnit[] = "KB/s";

// Log
inline constexpr char kLogTaskPrefix[] = "执行下载任务";
inline constexpr char kNoticeStarted[] = " #传送常量.下载上传开始\r\n";
inline constexpr char kNoticeEnded[] = " #传送常量.下载上传结束\r\n";
inline constexpr char kNoticeRange[] = " #传送常量.下载数据范围\r\n";
inline constexpr char kNoticeContinues[] = " #传送常量.下载线程继续下载\r\n";
inline constexpr char kNoticeThreadEnded[] = " #传送常量.线程正常结束\r\n";
inline constexpr char kNoticeThreadFailed[] = " #传送常量.线程异常结束\r\n";
inline constexpr char kNoticeData[] = " #传送常量.收到数据\r\n";
inline constexpr char kNoticeSameName[] = " #传送常量.存在同名文件\r\n";
inline constexpr char kNoticeUnknownPrefix[] = "未知消息 ";
inline constexpr char kLineEnd[] = "\r\n";

// Before the files are placed, while the program that started the Updater still runs.
inline constexpr char kLogWaitingPrefix[] = "等待 ";
inline constexpr char kLogWaitingSuffix[] = " 退出后安装\r\n";

// Close query
inline constexpr char kWaitText[] = "请等待下载完成...";
inline constexpr char kWaitCaption[] = "提示信息";

// Install refused: the program is restarted as it was.
inline constexpr char kRefusedCaption[] = "提示信息";
inline constexpr char kSignatureRefused[] =
    "升级文件未通过发布者签名校验，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
inline constexpr char kUnpackRefused[] =
    "升级文件无法完整解压，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
inline constexpr char kCopyRefused[] =
    "升级文件无法完整复制到程序文件夹，已恢复原来的文件，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
inline constexpr char kOlderReleaseRefused[] =
    "升级文件不比当前版本新，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
// A signed statement whose version is not written in the one release form (such as "3.10" or
// "3.2.1"): it cannot be read as the number meant.
inline constexpr char kVersionUnreadable[] =
    "升级文件的版本号不是规定的写法，无法判断新旧，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
// A name of the archive that would land in the Updater's own folder, or that reaches an existing
// file or folder of another name (a short 8.3 name).
inline constexpr char kNameRefused[] =
    "升级文件中有不能写入程序文件夹的文件名，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
// The program still ran long after it started the Updater: nothing is placed under a running program.
inline constexpr char kProgramStillRunning[] =
    "程序仍在运行，升级文件没有安装。\r\n请关闭程序后重新检测升级。";
// The Updater's own path could not be read whole: every folder it works in is built from it, so
// nothing is installed and no program is started from a folder that may not be the program's.
inline constexpr char kOwnPathUnreadable[] =
    "升级程序所在的路径无法完整读取，没有安装任何文件。\r\n"
    "请把程序移到其他文件夹后，再启动程序检测升级。";
// A backup left by an install that ended part-way could not be put back: nothing is installed.
inline constexpr char kEarlierInstallNotRestored[] =
    "上次升级没有完成，原来的文件未能全部恢复，这次升级没有进行。\r\n程序每次启动时都会再次尝试恢复原来的文件。";
// The installed program did not come up (it ended at once, or showed no window in time): the old
// files were put back and the old program is started.
inline constexpr char kUpdateDidNotStart[] =
    "升级后的程序没有正常启动，已恢复原来的文件。\r\n程序将以原来的版本重新启动。";
// The copy failed and not every file could be put back: the backup and its journal stay.
inline constexpr char kCopyNotPutBack[] =
    "升级文件无法完整复制到程序文件夹，原来的文件也未能全部恢复。\r\n程序每次启动时都会再次尝试恢复原来的文件。";
// The update could not begin (its window, or the thread of its install, could not be made):
// nothing was installed, and the program is started again as it was.
inline constexpr char kUpdateNotBegun[] =
    "升级无法开始，没有安装任何文件。\r\n程序将以原来的版本重新启动。";
// The files were placed, but the install could not be made final and its new program had not been
// started: the program is started, and its start puts the old version back.
inline constexpr char kNotFinalNotStarted[] =
    "升级文件已经复制到程序文件夹，但升级未能最终完成：升级记录无法改写。\r\n程序将以原来的版本重新启动。";
// The new version came up, but its install could not be made final (its journal could be neither
// renamed nor marked): the program's next start puts the old version back.
inline constexpr char kNotFinal[] =
    "升级后的程序已经启动，但升级未能最终完成：升级记录无法改写。\r\n程序下次启动时将恢复原来的版本。";

}  // namespace ravkit::updater::text
