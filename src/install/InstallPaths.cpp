#include "install/InstallPaths.h"

#include <cstdint>

#include "common/Gbk.h"

namespace ravkit::install {

std::string DirectoryOf(std::string_view path) {
  std::size_t lastSeparator = std::string_view::npos;
  gbk::ForEachChar(path, [&](std::size_t i, std::size_t n) {
    if (n == 1 && path[i] == '\\') lastSeparator = i;  // never the trail byte of a character
  });
  return lastSeparator == std::string_view::npos ? std::string() : std::string(path.substr(0, lastSeparator));
}

std::string UpdaterFolderOf(const std::string& programFolder) { return programFolder + "\\" + kUpdaterFolderName; }
std::string UpdaterFileOf(const std::string& programFolder) {
  return UpdaterFolderOf(programFolder) + "\\" + kUpdaterFileName;
}

std::string WorkFolder(const std::string& d) { return d + "\\" + kUpdaterFolderName + "\\"; }
std::string DownloadFile(const std::string& d, int task) { return WorkFolder(d) + "temp" + std::to_string(task) + ".zip"; }
std::string UnpackFolder(const std::string& d) { return d + "\\e_update"; }
std::string BackupFolder(const std::string& d) { return d + "\\e_backup"; }
std::string JournalFile(const std::string& backup) { return backup + "\\journal.txt"; }
std::string AsideFolder(const std::string& d) { return d + "\\e_aside"; }
std::string InstallTarget(const std::string& d) { return d + "\\..\\"; }
std::string ProgramToRestart(const std::string& d, const std::string& item5) { return InstallTarget(d) + item5; }

std::string InstallLockName(std::string_view programFolder) {
  while (!programFolder.empty() && programFolder.back() == '\\') programFolder.remove_suffix(1);
  // A hash keeps the name short and free of "\", which a lock's name may not hold.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  gbk::ForEachChar(programFolder, [&](std::size_t i, std::size_t n) {
    for (std::size_t j = i; j < i + n; ++j) {
      char c = programFolder[j];
      if (n == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
  });
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "RavkitInstall-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
  return name;
}

}  // namespace ravkit::install
