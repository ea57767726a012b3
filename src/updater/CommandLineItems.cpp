#include "updater/CommandLineItems.h"

#include "common/DownloadAddress.h"
#include "install/FileNameRules.h"
#include "updater/UpdaterTexts.h"

namespace ravkit::updater {

bool CommandLineAccepted(const std::vector<std::string>& items) {
  // Item 5 is the program started at the end: only a plain file name in the program folder.
  return items.size() >= kMinimumItems && items[kItemToken - 1] == text::kCallToken &&
         IsDownloadAddress(items[kItemUrl - 1]) && install::IsPlainFileName(items[kItemProgram - 1]);
}

std::string ProgramAfterRefusal(const std::vector<std::string>& items) {
  // Item 5 counts only on a command line that was accepted: on another one it may be anything.
  if (CommandLineAccepted(items)) return items[kItemProgram - 1];
  return text::kProgramFile;
}

}  // namespace ravkit::updater
