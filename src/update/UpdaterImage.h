// The Updater that Ravkit.exe carries (resource "UPDATER_IMAGE") and its file beside the program.
#pragma once

#include <string>

namespace ravkit::update {

// Writes the carried Updater to "<dir>\升级文件\update.exe" unless something of that name exists,
// creating the folder when nothing of its name exists. Failures are silent: the check goes on.
void EnsureUpdaterFile(const std::string& programDirectory);

}  // namespace ravkit::update
