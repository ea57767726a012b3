// The Updater that Ravkit.exe carries (resource "UPDATER_IMAGE") and its file beside the program.
#pragma once

#include <string>

#include "platform/Win32Handles.h"

namespace ravkit::update {

// Writes the carried Updater to "<dir>\升级文件\update.exe" when that file is missing or its bytes
// differ from the carried ones, creating the folder when nothing of its name exists. Returns
// whether the file now holds exactly the carried Updater. A file that cannot be replaced (in use)
// is left; the check goes on, and only the start of the Updater is refused.
bool EnsureUpdaterFile(const std::wstring& programDirectory);

// EnsureUpdaterFile, then the file held open against writers and compared once more through that
// handle: while the handle is open, what starts is the carried Updater. Empty when the file is not
// (or cannot be held as) exactly the carried Updater.
FileHandle HoldUpdaterFile(const std::wstring& programDirectory);

// Whether "<dir>\升级文件" is a folder of its own (not a link, not a file): when it is not, the
// Updater cannot be held for that reason, not because another program holds its file.
bool UpdaterFolderIsOwn(const std::wstring& programDirectory);

}  // namespace ravkit::update
