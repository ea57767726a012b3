// Whether a server's answer to a resumed request continues the download where it stopped:
// status 206 with "Content-Range: bytes <offset>-<total-1>/<total>".
#pragma once

#include <cstdint>
#include <string_view>

namespace ravkit::updater {

bool ContinuesDownload(int status, std::string_view contentRange, std::int64_t offset, std::int64_t total);

}  // namespace ravkit::updater
