#include "updater/CommandLineItems.h"

#include "common/DownloadAddress.h"
#include "common/UpdaterCall.h"
#include "install/FileNameRules.h"

namespace ravkit::updater {

CommandLineItems ReadCommandLine(std::wstring_view line, GbkFromWideFn toGbk) {
  CommandLineItems items;
  items.wide = SplitCommandLine(line);
  for (const std::wstring& item : items.wide) items.gbk.push_back(toGbk(item));
  return items;
}

bool CommandLineAccepted(const CommandLineItems& items) {
  if (items.wide.size() < kMinimumItems || items.gbk.size() != items.wide.size()) return false;
  for (std::size_t number = 1; number <= items.gbk.size(); ++number) {
    if (number != kItemProgram && !items.gbk[number - 1]) return false;
  }
  // Item 5 is the program started at the end: only a plain file name in the program folder.
  return *items.gbk[kItemToken - 1] == updater_call::kToken && IsDownloadAddress(*items.gbk[kItemUrl - 1]) &&
         install::IsPlainFileName(items.wide[kItemProgram - 1]);
}

const std::string& TextItem(const CommandLineItems& items, std::size_t number) {
  static const std::string none;
  if (!CommandLineAccepted(items) || number < 1 || number > items.gbk.size() || number == kItemProgram) return none;
  return *items.gbk[number - 1];
}

std::wstring ProgramAfterRefusal(const CommandLineItems& items) {
  // Item 5 counts only on a command line that was accepted: on another one it may be anything.
  if (CommandLineAccepted(items)) return items.wide[kItemProgram - 1];
  // The program's own name is ASCII: its wide form is its bytes widened.
  const std::string_view own = updater_call::kProgramFile;
  return std::wstring(own.begin(), own.end());
}

}  // namespace ravkit::updater
