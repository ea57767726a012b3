// One HTTP GET of the manifest through WinINet.
#pragma once

#include <cstddef>
#include <string>

#include "update/UpdateServer.h"

namespace ravkit::update {

// A manifest is a few hundred bytes; a longer reply is no manifest.
inline constexpr std::size_t kManifestMaxBytes = 64 * 1024;
// Each of connecting, sending and waiting for data ends after this long: a server that does not
// answer reads as no server.
inline constexpr unsigned long kManifestTimeoutMs = 8000;
// The whole fetch ends after this long, whatever the server does: one that sends a byte every few
// seconds never trips a single wait's time-out.
inline constexpr unsigned long kManifestDeadlineMs = 15000;

struct ManifestReply {
  bool reached = false;   // a whole reply came back (whatever its status)
  bool tooLarge = false;  // it was longer than kManifestMaxBytes: not a manifest, body left empty
  std::string body;
};

// The whole body of the reply. Not reached when the server cannot be reached, does not answer in
// time, the reply breaks off part-way, or the whole fetch takes longer than kManifestDeadlineMs.
// Blocks: run it on a thread of its own, never on the window's.
ManifestReply FetchManifest(const ServerAddress& server, const std::string& path);

}  // namespace ravkit::update
