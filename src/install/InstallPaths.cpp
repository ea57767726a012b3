/*
 * Builds the paths and names of an install purely from text: nothing here opens, creates or checks
 * anything on disk, so a result says nothing about whether the folder exists. The path builders
 * stack on one another, each adding its own separator to a folder given without a trailing one.
 * The lock name is a hash of the folder's bytes, so two processes meet on one lock only if both
 * pass the same spelling and run the same walk over it.
 */
#include "install/InstallPaths.h"

#include <cstdint>
#include <vector>

#include "common/Gbk.h"
#include "common/WideUtf8.h"
#include "install/FileNameRules.h"

namespace ravkit::install {

std::wstring DirectoryOf(std::wstring_view path) {
  const std::size_t lastSeparator = path.rfind(L'\\');
  return lastSeparator == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, lastSeparator));
}

bool UpdaterFolderInProgramFolder(std::wstring_view d) {
  const std::size_t last = d.rfind(L'\\');
  return last != std::wstring_view::npos && last > 0 && SameComponent(d.substr(last + 1), kUpdaterFolderName);
}

std::wstring UpdaterFolderOf(const std::wstring& programFolder) { return programFolder + L"\\" + kUpdaterFolderName; }
std::wstring UpdaterFileOf(const std::wstring& programFolder) {
  return UpdaterFolderOf(programFolder) + L"\\" + kUpdaterFileName;
}

std::wstring WorkFolder(const std::wstring& d) { return d + L"\\" + kUpdaterFolderName + L"\\"; }
std::wstring DownloadFile(const std::wstring& d, int task) {
  return WorkFolder(d) + L"temp" + WideDecimal(static_cast<unsigned>(task)) + L".zip";
}
std::wstring UnpackFolder(const std::wstring& d) { return d + L"\\e_update"; }
std::wstring BackupFolder(const std::wstring& d) { return d + L"\\e_backup"; }
std::wstring JournalFile(const std::wstring& backup) { return backup + L"\\journal.txt"; }
std::wstring AsideFolder(const std::wstring& d) { return d + L"\\e_aside"; }
std::wstring InstallTarget(const std::wstring& d) { return d + L"\\..\\"; }
// No separator is added because InstallTarget already ends in one.
std::wstring ProgramToRestart(const std::wstring& d, const std::wstring& item5) { return InstallTarget(d) + item5; }

std::wstring LexicalPath(std::wstring_view path) {
  // The start that ".." never climbs above: "X:" or "\\server\share".
  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == L':') {
    start = 2;
  } else if (path.substr(0, 2) == L"\\\\") {
    const std::size_t server = path.find(L'\\', 2);
    const std::size_t share = server == std::wstring_view::npos ? server : path.find(L'\\', server + 1);
    // In \\server\share\a the separators lie at 8 and 14, so start is 14 and \\server\share is
    // kept whole. With no separator after the share, the whole path is the fixed start.
    start = share == std::wstring_view::npos ? path.size() : share;
  }
  std::vector<std::wstring_view> kept;
  for (std::size_t at = start; at < path.size();) {
    std::size_t end = path.find(L'\\', at);
    if (end == std::wstring_view::npos) end = path.size();
    const std::wstring_view component = path.substr(at, end - at);
    if (component == L"..") {
      // With nothing left to drop, the ".." itself is dropped: X:\..\a gives X:\a.
      if (!kept.empty()) kept.pop_back();
    } else if (!component.empty() && component != L".") {
      kept.push_back(component);
    }
    at = end + 1;
  }
  std::wstring resolved(path.substr(0, start));
  for (const std::wstring_view component : kept) {
    resolved += L'\\';
    resolved += component;
  }
  return resolved;
}

// The same walk as the version before this one made over the same bytes, so that both name one
// lock while an update from that version is placed.
std::string InstallLockName(std::string_view programFolder) {
  while (!programFolder.empty() && programFolder.back() == '\\') programFolder.remove_suffix(1);
  // A hash keeps the name short and free of "\", which a lock's name may not hold.
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  gbk::ForEachChar(programFolder, [&](std::size_t i, std::size_t n) {
    for (std::size_t j = i; j < i + n; ++j) {
      char c = programFolder[j];
      // Only one-byte characters are folded: the second byte of a GBK character can have the value
      // of an ASCII letter, and changing it would make different names hash alike.
      if (n == 1 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
  });
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "RavkitInstall-";
  // Sixteen hex digits, highest four bits first, leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
  return name;
}

std::string InstallLockNameOfAllSessions(std::string_view folderIdentity) {
  return "Global\\" + InstallLockName(folderIdentity);
}

bool IsOwnProgramUpName(std::wstring_view given, std::string_view folderEventName) {
  // The name of this folder's signal is ASCII: its wide form is its bytes widened.
  std::wstring mine(folderEventName.begin(), folderEventName.end());
  mine += L'-';
  // The sizes must differ, so the bare prefix ending in "-" is refused.
  return given.substr(0, mine.size()) == mine && given.size() != mine.size();
}

}  // namespace ravkit::install
