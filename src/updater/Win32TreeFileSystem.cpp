/*
 * Lists, creates, copies and deletes through the ANSI Win32 functions, and drains the calling
 * thread's message queue on request. Failures come back as false or, from a listing, as an empty
 * list.
 */
#include "updater/Win32TreeFileSystem.h"

#include <windows.h>

#include "platform/Win32Handles.h"

namespace ravkit::updater {
namespace {

std::vector<std::string> List(const std::string& pattern, bool folders) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  FindHandle find(::FindFirstFileA(pattern.c_str(), &found));
  if (!find) return names;
  do {
    const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Names come without their folder, and "." and ".." stay in a folder listing when the pattern
    // matches them.
    if (isFolder == folders) names.emplace_back(found.cFileName);
  } while (::FindNextFileA(find, &found));
  return names;
}

}  // namespace

bool ProcessPendingMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // keep it for the main loop
      return false;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return true;
}

// The result can be dropped: a quit was posted again, so the main loop still receives it.
void Win32TreeFileSystem::ProcessPendingMessages() { (void)updater::ProcessPendingMessages(); }

std::vector<std::string> Win32TreeFileSystem::ListFiles(const std::string& pattern) { return List(pattern, false); }

std::vector<std::string> Win32TreeFileSystem::ListFolders(const std::string& pattern) { return List(pattern, true); }

bool Win32TreeFileSystem::CreateFolder(const std::string& path) { return ::CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool Win32TreeFileSystem::CopyFileOver(const std::string& from, const std::string& to) {
  // FALSE lets an existing target be overwritten, though a read-only one still makes the copy
  // fail.
  return ::CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}

// Removes what is inside folder but leaves folder itself, going depth first because
// RemoveDirectoryA takes only empty folders.
bool EmptyFolder(const std::string& folder) {
  WIN32_FIND_DATAA found{};
  FindHandle find(::FindFirstFileA((folder + "\\*").c_str(), &found));
  if (!find) return true;
  bool ok = true;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    // The attributes are reset first because DeleteFileA refuses a read-only file.
    const std::string path = folder + "\\" + name;
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction or link is removed itself: what it points to is none of ours.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) ok = EmptyFolder(path) && ok;
      // The call stands before "&& ok" so that an earlier failure is remembered without stopping
      // the remaining deletions.
      ok = ::RemoveDirectoryA(path.c_str()) && ok;
    } else {
      ok = ::DeleteFileA(path.c_str()) && ok;
    }
  } while (::FindNextFileA(find, &found));
  return ok;
}

}  // namespace ravkit::updater
