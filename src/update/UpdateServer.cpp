/*
 * Prepares the two parts of the manifest request: the server's address, split from the host text,
 * and the path, percent-encoded from its UTF-8 bytes.
 */
#include "update/UpdateServer.h"

#include "base/Texts.h"

namespace ravkit::update {

ServerAddress SplitHostPort(std::string_view hostAndPort) {
  ServerAddress address;
  const std::size_t colon = hostAndPort.rfind(':');
  if (colon == std::string_view::npos) {
    address.host = std::string(hostAndPort);
    return address;
  }
  address.host = std::string(hostAndPort.substr(0, colon));
  uint32_t port = 0;
  const std::string_view digits = hostAndPort.substr(colon + 1);
  for (const char c : digits) {
    // Tested before the multiplication, so port never exceeds 655359 and cannot wrap, however many
    // digits follow. 70000 gets through the loop and is refused after it, which leaves port 80.
    if (c < '0' || c > '9' || port > 65535) return address;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (!digits.empty() && port > 0 && port <= 65535) address.port = static_cast<uint16_t>(port);
  return address;
}

std::string PercentEncodePath(std::string_view utf8Path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : utf8Path) {
    // Where char is signed, bytes from 0x80 up are negative and would index outside kHex;
    // unsigned, 0xE5 becomes %E5.
    const auto b = static_cast<unsigned char>(c);
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~' || b == '/';
    if (keep) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0x0F]);
    }
  }
  return out;
}

std::string ManifestRequestPath() {
  const std::u8string_view path = text::kManifestUrlPath;
  return PercentEncodePath(std::string_view(reinterpret_cast<const char*>(path.data()), path.size()));
}

}  // namespace ravkit::update
