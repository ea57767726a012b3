#include "update/ManifestFetch.h"

#include <windows.h>
#include <wininet.h>

#include "common/Texts.h"
#include "platform/InternetHandle.h"

namespace ravkit::update {

std::string FetchManifest(const ServerAddress& server, const std::string& path) {
  // A direct connection: no proxy is configured or looked up.
  InternetHandle session(::InternetOpenA(text::kUserAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return {};
  InternetHandle connection(::InternetConnectA(session, server.host.c_str(), server.port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return {};
  const char* acceptTypes[] = {"*/*", nullptr};
  // Neither taken from nor stored in any cache.
  constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE;
  InternetHandle request(::HttpOpenRequestA(connection, "GET", path.c_str(), "HTTP/1.0", nullptr, acceptTypes,
                                            kFlags, 0));
  if (!request) return {};
  if (!::HttpSendRequestA(request, nullptr, 0, nullptr, 0)) return {};
  // The status is not looked at: an error page is read like any body and then fails as a manifest.
  std::string body;
  char buffer[4096];
  DWORD read = 0;
  while (::InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
    body.append(buffer, read);
  }
  return body;
}

}  // namespace ravkit::update
