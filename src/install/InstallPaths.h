// Where an install lives on disk, the one description both programs work from. P is the main
// program's folder; D, the folder that holds update.exe, is P\升级文件. No path ends in "\" unless
// its comment shows one.
#pragma once

#include <string>
#include <string_view>

namespace ravkit::install {

// The folder part of a module path, cut at its last "\" (a GBK trail byte 0x5C is no separator).
std::string DirectoryOf(std::string_view modulePath);

// The Updater's folder's name inside the program's folder, and the Updater's file in it.
inline constexpr char kUpdaterFolderName[] = "升级文件";
inline constexpr char kUpdaterFileName[] = "update.exe";

std::string UpdaterFolderOf(const std::string& programFolder);   // P\升级文件 (D)
std::string UpdaterFileOf(const std::string& programFolder);     // P\升级文件\update.exe

std::string WorkFolder(const std::string& d);                    // D\升级文件\ (with the "\")
std::string DownloadFile(const std::string& d, int task);        // D\升级文件\temp<k>.zip
std::string UnpackFolder(const std::string& d);                  // D\e_update
std::string BackupFolder(const std::string& d);                  // D\e_backup: files replaced by an install in progress
std::string JournalFile(const std::string& backup);              // <backup>\journal.txt
// Where the running program's own image is renamed when the old file is put back in its place.
std::string AsideFolder(const std::string& d);                   // D\e_aside
std::string InstallTarget(const std::string& d);                 // D\..\ (the main program's folder)
std::string ProgramToRestart(const std::string& d, const std::string& item5);  // D\..\<item 5>

// The name of the lock that the Updater holds while it places or puts back files of a program
// folder, and that the program takes before it mends an interrupted install there: one name per
// folder, whichever program asks (ASCII letters in either case and a trailing "\" are the same
// folder). programFolder is the main program's folder, D's parent.
std::string InstallLockName(std::string_view programFolder);

}  // namespace ravkit::install
