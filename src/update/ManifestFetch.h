// One HTTP GET of the manifest through WinINet.
#pragma once

#include <cstddef>
#include <string>

#include "update/UpdateServer.h"

namespace ravkit::update {

// A manifest is a few hundred bytes; a longer reply is no manifest.
inline constexpr std::size_t kManifestMaxBytes = 64 * 1024;
// Each of connecting, sending and waiting for data ends after this long: a server that does not
// answer reads as no server instead of holding the window.
inline constexpr unsigned long kManifestTimeoutMs = 8000;

struct ManifestReply {
  bool reached = false;   // a whole reply came back (whatever its status)
  bool tooLarge = false;  // it was longer than kManifestMaxBytes: not a manifest, body left empty
  std::string body;
};

// The whole body of the reply. Not reached when the server cannot be reached, does not answer in
// time, or the reply breaks off part-way.
ManifestReply FetchManifest(const ServerAddress& server, const std::string& path);

}  // namespace ravkit::update
