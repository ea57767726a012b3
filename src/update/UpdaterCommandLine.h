// The command line the update check hands to the Updater. Portable; the details are GBK, the line
// is UTF-16 (wchar_t), as the system starts a program with it: the program's folder may be named
// in any script.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/TextConversions.h"

namespace ravkit::update {

// What the manifest says about a download, as it goes onto the Updater's command line.
struct DownloadDetails {
  std::string url;       // 下载地址
  std::string title;     // 文件标题
  std::string fileName;  // 文件名
  std::string notes;     // 升级说明
};

// The longest command line the system starts a program with: 32,767 UTF-16 units with the closing
// NUL.
inline constexpr std::size_t kMaxUpdaterCommandLine = 32766;

// `"<dir>\升级文件\update.exe" 调用凭证 <url> <title> 运行 Ravkit.exe <file name> <notes>`.
// The Updater splits its command line at every byte up to 0x20, so the updater's path is always
// quoted, and an item holding such a byte (a space, a tab, a line break) or an empty item is
// quoted, so that no item moves. Nothing can escape a double quote on that command line: a value
// holding one gives nothing. The line is then split again with the Updater's own rule, and a line
// whose items do not all come back exactly, in their places, gives nothing either. That read-back
// takes every text through the conversion it makes on its way
// (`conversions.GbkToWide`), so it splits what the Updater will read. Notes that would make the
// line longer than kMaxUpdaterCommandLine are cut (never inside a character) to fit.
std::optional<std::wstring> BuildUpdaterCommandLine(std::wstring_view programDirectory, const DownloadDetails& details,
                                                    const TextConversions& conversions);

}  // namespace ravkit::update
