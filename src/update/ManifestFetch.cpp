#include "update/ManifestFetch.h"

#include <windows.h>
#include <wininet.h>

#include <string>

#include "base/Texts.h"
#include "platform/InternetHandle.h"

namespace ravkit::update {

ManifestReply FetchManifest(const ServerAddress& server, const std::string& path) {
  const DWORD started = ::GetTickCount();
  ManifestReply reply;
  const platform::InternetTimeouts timeouts{kManifestTimeoutMs, kManifestTimeoutMs, kManifestTimeoutMs};
  InternetHandle session = platform::OpenDirectSession(timeouts);
  if (!session) return reply;
  // The host and the path are ASCII (the path percent-encoded): their wide forms are their bytes
  // widened, and the request goes out byte for byte as they are.
  const std::wstring host(server.host.begin(), server.host.end());
  const std::wstring widePath(path.begin(), path.end());
  InternetHandle connection(::InternetConnectW(session, host.c_str(), server.port, nullptr, nullptr,
                                               INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return reply;
  const wchar_t* acceptTypes[] = {L"*/*", nullptr};
  // Neither taken from nor stored in any cache; no cookie kept or sent and no logon offered by
  // itself, also after a redirect.
  constexpr DWORD kFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                           INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;
  InternetHandle request(::HttpOpenRequestW(connection, L"GET", widePath.c_str(), L"HTTP/1.0", nullptr, acceptTypes,
                                            kFlags, 0));
  if (!request) return reply;
  platform::SetTimeouts(connection, timeouts);
  platform::SetTimeouts(request, timeouts);
  if (!::HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return reply;
  // The status is not looked at: an error page is read like any body and then fails as a manifest.
  char buffer[4096];
  for (;;) {
    DWORD read = 0;
    if (!::InternetReadFile(request, buffer, sizeof buffer, &read)) return ManifestReply{};  // broke off
    if (::GetTickCount() - started > kManifestDeadlineMs) return ManifestReply{};            // too slow
    if (read == 0) break;
    if (reply.body.size() + read > kManifestMaxBytes) {
      reply.reached = true;
      reply.tooLarge = true;
      reply.body.clear();
      return reply;
    }
    reply.body.append(buffer, read);
  }
  reply.reached = true;
  return reply;
}

}  // namespace ravkit::update
