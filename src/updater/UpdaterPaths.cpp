#include "updater/UpdaterPaths.h"

namespace ravkit::updater {

std::string DirectoryOf(std::string_view path) {
  std::size_t lastSeparator = std::string_view::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (static_cast<unsigned char>(path[i]) >= 0x80) {
      ++i;  // the trail byte of a double-byte character
    } else if (path[i] == '\\') {
      lastSeparator = i;
    }
  }
  return lastSeparator == std::string_view::npos ? std::string() : std::string(path.substr(0, lastSeparator));
}

std::string WorkFolder(const std::string& d) { return d + "\\升级文件\\"; }
std::string DownloadFile(const std::string& d, int task) { return WorkFolder(d) + "temp" + std::to_string(task) + ".zip"; }
std::string UnpackFolder(const std::string& d) { return d + "\\e_update"; }
std::string InstallTarget(const std::string& d) { return d + "\\..\\"; }
std::string ProgramToRestart(const std::string& d, const std::string& item5) { return InstallTarget(d) + item5; }

}  // namespace ravkit::updater
