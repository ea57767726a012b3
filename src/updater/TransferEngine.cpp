#include "updater/TransferEngine.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>

#include "platform/InternetHandle.h"
#include "platform/WideText.h"
#include "platform/Win32Handles.h"
#include "updater/DownloadLimit.h"
#include "updater/ReadPace.h"
#include "updater/ResumeCheck.h"
#include "updater/TransferNotices.h"

namespace ravkit::updater {

struct Transfer {
  TransferSettings settings;
  std::atomic<std::int64_t> total{-1};
  std::atomic<std::int64_t> received{-1};
  std::atomic<std::int64_t> sinceReading{0};
  std::atomic<bool> stopRequested{false};
  // Set by the transfer's thread before it sends its end notice, taken by the window whenever it
  // reads that notice: nobody waits for the other, and the transfer (never freed) keeps the file
  // open until it is taken.
  DownloadedArchive archive;
};

namespace {

// Nothing comes from or goes to a cache; no dialog; and a redirect can neither collect a cookie nor
// a logon: no cookies are kept or sent, and no authentication is tried by itself (which would
// offer the user's Windows logon to an intranet-looking host).
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH;


// The address as WinINet gets it: converted from code page 936 by name. The version before this
// one handed the GBK bytes to InternetOpenUrlA, which a Simplified Chinese system read in code
// page 936: this is the same address, so the same request goes out, on every system.
std::wstring WideAddress(const std::string& url) { return platform::WideFromGbk(url); }

// Request headers are ASCII: their wide form is their bytes widened, and goes out as these bytes.
std::wstring WideHeaders(const std::string& headers) { return std::wstring(headers.begin(), headers.end()); }

platform::InternetTimeouts TimeoutsOf(const TransferTuning& tuning) {
  return {static_cast<DWORD>(tuning.connectTimeoutMs), static_cast<DWORD>(tuning.sendTimeoutMs),
          static_cast<DWORD>(tuning.receiveTimeoutMs)};
}

InternetHandle OpenSession(const TransferTuning& tuning) { return platform::OpenDirectSession(TimeoutsOf(tuning)); }

int HttpStatus(HINTERNET request) {
  DWORD status = 0, size = sizeof status;
  if (!::HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) return 0;
  return static_cast<int>(status);
}

// A header's value (a length, a range: ASCII), read as HeaderValueText reads it.
std::string HttpHeader(HINTERNET request, DWORD which) {
  wchar_t buffer[256] = {};
  DWORD size = sizeof buffer - sizeof buffer[0];  // in bytes, room left for the zero
  if (!::HttpQueryInfoW(request, which, buffer, &size, nullptr)) return {};
  return HeaderValueText(std::wstring_view(buffer, size / sizeof buffer[0]));
}

enum class AttemptEnd { Complete, Dropped, Failed, TooLarge, Stopped };

class Download {
 public:
  explicit Download(Transfer& transfer) : t_(transfer), s_(transfer.settings) {}

  void Run() {
    // The file is written only with the body of a success answer: an error page never lands in it.
    // Readers may look; no other writer may open it, from now until the install has unpacked it
    // through this same handle.
    file_.Reset(::CreateFileW(s_.filePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) return Finish(false);
    hashing_ = hash_.Start();
    session_ = OpenSession(s_.tuning);
    if (!session_) return Finish(false);

    for (int attempt = 0; attempt < s_.tuning.attempts; ++attempt) {
      if (attempt > 0) {
        ::Sleep(static_cast<DWORD>(300 * attempt));
        if (!Notify(kNoticeContinues)) return;
      }
      switch (Attempt()) {
        case AttemptEnd::Complete: return Finish(true);
        case AttemptEnd::Failed: return Finish(false);
        case AttemptEnd::TooLarge:
          // What was written of a download beyond the limit is not kept on the disk.
          file_.Reset();
          (void)::DeleteFileW(s_.filePath.c_str());
          return Finish(false);
        case AttemptEnd::Stopped: return;
        case AttemptEnd::Dropped: break;
      }
    }
    Finish(false);
  }

 private:
  bool Stopped() const { return t_.stopRequested.load(); }

  // False once the transfer was stopped: no notice goes out after that.
  bool Notify(NoticeCode code) {
    if (Stopped()) return false;
    if (s_.notice) s_.notice(s_.noticeContext, code, &t_);
    return !Stopped();
  }

  // A complete download hands its file, still open against writers, and the SHA-256 of every byte
  // written to it over to the install; any other end closes it.
  void Finish(bool complete) {
    if (complete) {
      t_.archive.sha256 = hashing_ ? hash_.Finish() : std::nullopt;
      t_.archive.file = std::move(file_);
    }
    file_.Reset();
    session_.Reset();
    (void)Notify(complete ? kNoticeEnded : kNoticeThreadFailed);
  }

  bool RestartFromZero() {
    received_ = 0;
    t_.received = 0;
    LARGE_INTEGER zero{};
    hashing_ = hash_.Start();
    return ::SetFilePointerEx(file_, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(file_);
  }

  AttemptEnd Attempt() {
    const bool resuming = received_ > 0 && total_ > 0;
    if (received_ > 0 && !resuming && !RestartFromZero()) return AttemptEnd::Failed;

    std::string headers = "Accept: */*\r\n";
    if (resuming) headers += "Range: bytes=" + std::to_string(received_) + "-\r\n";
    const std::wstring wideHeaders = WideHeaders(headers);
    InternetHandle request(::InternetOpenUrlW(session_, WideAddress(s_.url).c_str(), wideHeaders.c_str(),
                                              static_cast<DWORD>(wideHeaders.size()), kRequestFlags, 0));
    if (Stopped()) return AttemptEnd::Stopped;
    if (!request) return AttemptEnd::Dropped;  // no connection: try again
    platform::SetTimeouts(request, TimeoutsOf(s_.tuning));

    const int status = HttpStatus(request);
    if (resuming) {
      if (ContinuesDownload(status, HttpHeader(request, HTTP_QUERY_CONTENT_RANGE), received_, total_)) {
        if (!Notify(kNoticeRange)) return AttemptEnd::Stopped;
      } else if (status == 200) {
        // The server sent the whole file again: take it from the start.
        if (!RestartFromZero()) return AttemptEnd::Failed;
        total_ = ContentLength(HttpHeader(request, HTTP_QUERY_CONTENT_LENGTH));
        t_.total = total_;
      } else {
        return AttemptEnd::Failed;
      }
    } else {
      if (status < 200 || status > 299) return AttemptEnd::Failed;
      total_ = ContentLength(HttpHeader(request, HTTP_QUERY_CONTENT_LENGTH));
      t_.total = total_;
    }
    if (total_ > s_.maxBytes) return AttemptEnd::TooLarge;  // announced beyond the limit
    if (received_ == 0) t_.received = 0;

    if (!started_) {
      started_ = true;
      lastNotice_ = ::GetTickCount();
      if (!Notify(kNoticeStarted)) return AttemptEnd::Stopped;
    }
    return ReadBody(request);
  }

  AttemptEnd ReadBody(HINTERNET request) {
    std::vector<char> buffer(static_cast<std::size_t>(s_.tuning.readBlockBytes > 4096 ? s_.tuning.readBlockBytes : 4096) * 16);
    for (;;) {
      // Only what has arrived is read: a read of a full buffer would wait until the buffer is
      // full, and on a slow line no data notice could go out for many seconds, and then one with
      // a buffer's worth as its speed. Asking first waits for some data, or says the body ended.
      DWORD available = 0;
      const BOOL waited = ::InternetQueryDataAvailable(request, &available, 0, 0);
      if (Stopped()) return AttemptEnd::Stopped;
      if (!waited) return AttemptEnd::Dropped;
      DWORD got = 0;
      BOOL ok = TRUE;
      if (available > 0) {
        ReadPace pace;
        pace.available = available;
        pace.lastReadingBytes = lastSecondBytes_;
        pace.sinceNoticeBytes = received_ - receivedAtNotice_;
        pace.sinceNoticeMs = static_cast<std::int64_t>(::GetTickCount() - lastNotice_);
        pace.intervalMs = s_.tuning.noticeIntervalMs;
        pace.bufferBytes = static_cast<std::int64_t>(buffer.size());
        const std::int64_t want = BytesToAsk(pace);
        ok = ::InternetReadFile(request, buffer.data(), static_cast<DWORD>(want), &got);
        if (Stopped()) return AttemptEnd::Stopped;
      }
      if (!ok) return AttemptEnd::Dropped;
      if (got == 0) break;
      if (total_ >= 0 && received_ + got > total_) return AttemptEnd::Failed;  // more than announced
      if (received_ + got > s_.maxBytes) return AttemptEnd::TooLarge;
      DWORD written = 0;
      if (!::WriteFile(file_, buffer.data(), got, &written, nullptr) || written != got) return AttemptEnd::Failed;
      // Hashed as it is written: the part on disk when a download resumes was hashed as it came.
      if (hashing_) hashing_ = hash_.Add(buffer.data(), got);
      received_ += got;
      t_.received = received_;
      t_.sinceReading += got;
      const DWORD now = ::GetTickCount();
      if (now - lastNotice_ >= static_cast<DWORD>(s_.tuning.noticeIntervalMs)) {
        lastNotice_ = now;
        lastSecondBytes_ = received_ - receivedAtNotice_;
        receivedAtNotice_ = received_;
        if (!Notify(kNoticeData)) return AttemptEnd::Stopped;
      }
    }
    // The body ended. Without a length there is nothing to hold it against; the publisher's
    // signature still has to match before anything is installed.
    if (total_ < 0 || received_ == total_) return AttemptEnd::Complete;
    return AttemptEnd::Dropped;
  }

  Transfer& t_;
  const TransferSettings& s_;
  FileHandle file_;
  Sha256Stream hash_;
  bool hashing_ = false;  // false once the system's SHA-256 failed: the install then reads the file
  InternetHandle session_;
  std::int64_t total_ = -1;
  std::int64_t received_ = 0;
  bool started_ = false;
  DWORD lastNotice_ = 0;
  std::int64_t receivedAtNotice_ = 0;
  std::int64_t lastSecondBytes_ = 0;  // received between the last two data notices
};

DWORD WINAPI TransferThread(void* parameter) {
  Download(*static_cast<Transfer*>(parameter)).Run();
  return 0;
}

}  // namespace

TransferSettings DefaultTransferSettings() {
  TransferSettings settings;
  settings.maxBytes = DownloadLimitBytes();
  return settings;
}

TransferHandle CreateTransfer() { return new Transfer(); }  // owned until the process ends

bool StartTransfer(TransferHandle handle, const TransferSettings& settings) {
  if (!handle) return false;
  handle->settings = settings;
  KernelHandle thread(::CreateThread(nullptr, 0, TransferThread, handle, 0, nullptr));
  return thread.Valid();
}

TransferSnapshot SnapshotTransfer(TransferHandle handle) {
  if (!handle) return {};
  return {handle->total.load(), handle->received.load()};
}

std::int64_t TakeBytesSinceLastReading(TransferHandle handle) { return handle ? handle->sinceReading.exchange(0) : 0; }

DownloadedArchive TakeDownloadedArchive(TransferHandle handle) {
  return handle ? std::move(handle->archive) : DownloadedArchive{};
}

void StopTransfer(TransferHandle handle) {
  if (handle) handle->stopRequested = true;
}

std::optional<std::vector<std::uint8_t>> FetchSmallFile(const std::string& url, std::size_t maxBytes) {
  InternetHandle session = OpenSession(TransferTuning{});
  if (!session) return std::nullopt;
  const std::wstring headers = WideHeaders("Accept: */*\r\n");
  InternetHandle request(::InternetOpenUrlW(session, WideAddress(url).c_str(), headers.c_str(),
                                            static_cast<DWORD>(headers.size()), kRequestFlags, 0));
  if (!request) return std::nullopt;
  platform::SetTimeouts(request, TimeoutsOf(TransferTuning{}));
  if (HttpStatus(request) != 200) return std::nullopt;
  std::vector<std::uint8_t> body;
  std::uint8_t buffer[4096];
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request, buffer, sizeof buffer, &got)) return std::nullopt;
    if (got == 0) break;
    if (body.size() + got > maxBytes) return std::nullopt;
    body.insert(body.end(), buffer, buffer + got);
  }
  return body;
}

}  // namespace ravkit::updater
