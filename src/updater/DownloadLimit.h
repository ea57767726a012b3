// The largest download this Updater takes, announced or received, fixed when the exe is built
// (RAVKIT_UPDATE_MAX_MB). Each Updater exe carries its own, as it carries its keys.
#pragma once

#include <cstdint>

namespace ravkit::updater {

std::int64_t DownloadLimitBytes();

}  // namespace ravkit::updater
