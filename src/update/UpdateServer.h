// Where the manifest is fetched from: the build's update host and the fixed manifest path.
// Portable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravkit::update {

struct ServerAddress {
  std::string host;
  uint16_t port = 80;
};

// "host" or "host:port"; a missing, empty or out-of-range port means 80.
ServerAddress SplitHostPort(std::string_view hostAndPort);

// Percent-encodes every byte outside the unreserved characters and '/', as a URL path is sent.
std::string PercentEncodePath(std::string_view utf8Path);

// The manifest's path on the server, UTF-8, percent-encoded.
std::string ManifestRequestPath();

}  // namespace ravkit::update
