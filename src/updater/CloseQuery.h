// Whether the download window may close at once, from what its log holds.
#pragma once

#include <string_view>

namespace ravkit::updater {

enum class CloseDecision { Allow, AskUser };

// Allowed once the log holds the end notice, or while it is still empty; asked otherwise.
CloseDecision DecideClose(std::string_view log);

}  // namespace ravkit::updater
