/*
 * Derives the Updater's paths by cutting a module path and joining strings; nothing here touches
 * the disk, so a returned folder may not exist yet.
 */
#include "updater/UpdaterPaths.h"

#include "common/Gbk.h"

namespace ravkit::updater {

std::string DirectoryOf(std::string_view path) {
  std::size_t lastSeparator = std::string_view::npos;
  gbk::ForEachChar(path, [&](std::size_t i, std::size_t n) {
    if (n == 1 && path[i] == '\\') lastSeparator = i;  // never the trail byte of a character
  });
  return lastSeparator == std::string_view::npos ? std::string() : std::string(path.substr(0, lastSeparator));
}

std::string WorkFolder(const std::string& d) { return d + "\\升级文件\\"; }
std::string DownloadFile(const std::string& d, int task) { return WorkFolder(d) + "temp" + std::to_string(task) + ".zip"; }
std::string UnpackFolder(const std::string& d) { return d + "\\e_update"; }
std::string BackupFolder(const std::string& d) { return d + "\\e_backup"; }
std::string InstallTarget(const std::string& d) { return d + "\\..\\"; }
std::string ProgramToRestart(const std::string& d, const std::string& item5) { return InstallTarget(d) + item5; }

}  // namespace ravkit::updater
