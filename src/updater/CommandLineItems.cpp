#include "updater/CommandLineItems.h"

#include "updater/FileNameRules.h"
#include "updater/UpdaterTexts.h"

namespace ravkit::updater {

bool CommandLineAccepted(const std::vector<std::string>& items) {
  // Item 5 is the program started at the end: only a plain file name in the program folder.
  return items.size() >= kMinimumItems && items[kItemToken - 1] == text::kCallToken &&
         IsPlainFileName(items[kItemProgram - 1]);
}

}  // namespace ravkit::updater
