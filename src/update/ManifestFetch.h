// One HTTP GET of the manifest through WinINet.
#pragma once

#include <string>

#include "update/UpdateServer.h"

namespace ravkit::update {

// The whole body of the reply, whatever its status; empty when the server cannot be reached or
// the request fails.
std::string FetchManifest(const ServerAddress& server, const std::string& path);

}  // namespace ravkit::update
