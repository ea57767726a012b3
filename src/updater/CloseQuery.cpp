#include "updater/CloseQuery.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {

CloseDecision DecideClose(std::string_view log) {
  if (log.find(text::kEndedMarker) != std::string_view::npos) return CloseDecision::Allow;
  if (log.empty()) return CloseDecision::Allow;
  return CloseDecision::AskUser;
}

}  // namespace ravkit::updater
