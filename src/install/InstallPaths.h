// Where an install lives on disk, the one description both programs work from. P is the main
// program's folder; D, the folder that holds update.exe, is P\升级文件. No path ends in "\" unless
// its comment shows one. Paths are UTF-16 whole (wchar_t), so a folder named in any script works
// and `升级文件` has the same name on disk on every system.
#pragma once

#include <string>
#include <string_view>

namespace ravkit::install {

// The folder part of a module path, cut at its last "\".
std::wstring DirectoryOf(std::wstring_view modulePath);

// The Updater's folder's name inside the program's folder, and the Updater's file in it.
inline constexpr wchar_t kUpdaterFolderName[] = L"升级文件";
inline constexpr wchar_t kUpdaterFileName[] = L"update.exe";

std::wstring UpdaterFolderOf(const std::wstring& programFolder);   // P\升级文件 (D)
std::wstring UpdaterFileOf(const std::wstring& programFolder);     // P\升级文件\update.exe

std::wstring WorkFolder(const std::wstring& d);                    // D\升级文件\ (with the "\")
std::wstring DownloadFile(const std::wstring& d, int task);        // D\升级文件\temp<k>.zip
std::wstring UnpackFolder(const std::wstring& d);                  // D\e_update
std::wstring BackupFolder(const std::wstring& d);                  // D\e_backup: files replaced by an install in progress
std::wstring JournalFile(const std::wstring& backup);              // <backup>\journal.txt
// Where the running program's own image is renamed when the old file is put back in its place.
std::wstring AsideFolder(const std::wstring& d);                   // D\e_aside
std::wstring InstallTarget(const std::wstring& d);                 // D\..\ (the main program's folder)
std::wstring ProgramToRestart(const std::wstring& d, const std::wstring& item5);  // D\..\<item 5>
// Whether D is a folder named 升级文件 inside another folder, so that D\.. is a program folder: the
// Updater starts no program otherwise (one at a drive's root, X:\update.exe, would start
// X:\..\<item 5>).
bool UpdaterFolderInProgramFolder(std::wstring_view d);

// The path with its "." and ".." components resolved by their text, as Windows resolves them before
// the file system sees the path (a ".." never climbs above the drive or share it starts with), and
// without a trailing "\". D\..\data and P\data are one path.
std::wstring LexicalPath(std::wstring_view path);

// The name of the lock that the Updater holds while it places or puts back files of a program
// folder, and that the program takes before it mends an interrupted install there: one name per
// folder, whichever program asks (ASCII letters in either case and a trailing "\" are the same
// folder). folderIdentity is the main program's folder (D's parent) as FolderIdentity gives it:
// UTF-8, so that the name is the same as the version before this one made it.
std::string InstallLockName(std::string_view folderIdentity);
// The same lock as one object of every session ("Global\" and the name): a program or Updater of
// another user's session on a shared folder meets it. The lock takes this first, then the
// session's own name above, which the version before this one took alone.
std::string InstallLockNameOfAllSessions(std::string_view folderIdentity);

// Whether `given`, the value a run found in its environment variable kProgramUpVariable
// (InstallLock.h), names the start signal of this folder: the folder's ProgramUpEventName (ASCII),
// "-", then at least one character (the digits that one install made). A run started by another
// folder's install, or by anybody with a made-up value, sets no signal.
bool IsOwnProgramUpName(std::wstring_view given, std::string_view folderEventName);

}  // namespace ravkit::install
