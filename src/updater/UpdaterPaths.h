// The Updater's paths, all built from D, the folder that holds update.exe (no trailing "\").
#pragma once

#include <string>
#include <string_view>

namespace ravkit::updater {

// The folder part of a module path, cut at its last "\" (a GBK trail byte 0x5C is no separator).
std::string DirectoryOf(std::string_view modulePath);

std::string WorkFolder(const std::string& d);                    // D\升级文件\ (with the "\")
std::string DownloadFile(const std::string& d, int task);        // D\升级文件\temp<k>.zip
std::string UnpackFolder(const std::string& d);                  // D\e_update
std::string BackupFolder(const std::string& d);                  // D\e_backup: files replaced by an install in progress
std::string InstallTarget(const std::string& d);                 // D\..\ (the main program's folder)
std::string ProgramToRestart(const std::string& d, const std::string& item5);  // D\..\<item 5>

// The name of the lock that the Updater holds while it places or puts back files of a program
// folder, and that the program takes before it mends an interrupted install there: one name per
// folder, whichever program asks (ASCII letters in either case and a trailing "\" are the same
// folder). programFolder is the main program's folder, D's parent.
std::string InstallLockName(std::string_view programFolder);

}  // namespace ravkit::updater
