#include "update/UpdateCheck.h"

#include <windows.h>

#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "base/ApiBindingTable.h"
#include "base/ProgramServices.h"
#include "base/ProgramVersion.h"
#include "base/Texts.h"
#include "base/WideText.h"
#include "platform/ProcessStart.h"
#include "platform/Win32Handles.h"
#include "update/CodePage.h"
#include "update/ManifestDocument.h"
#include "update/ManifestFetch.h"
#include "update/UpdateHost.h"
#include "update/UpdateOffer.h"
#include "update/UpdateServer.h"
#include "update/UpdaterImage.h"

namespace ravkit::update {

namespace {

constexpr uint32_t kPromptStyle = MB_OKCANCEL | MB_ICONINFORMATION;  // 0x41, made task-modal
constexpr uint32_t kUnreachableTimeoutMs = 3000;
constexpr UINT kNoNewVersionMs = 3000;
constexpr DWORD kUpdaterReadyMs = 1000;

// The notice being caught: the first dialog window this thread creates while the hook is set is
// its box. A hook carries no context of its own, hence this one value.
UnreachableNotices::Open* g_catching = nullptr;

LRESULT CALLBACK CatchNoticeBox(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && g_catching != nullptr) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
    if (std::wstring_view(className) == L"#32770") {
      g_catching->box = window;
      g_catching = nullptr;
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The system's own words for an error code, in the system's language (UTF-16: they may hold any
// script), without the line break the system puts at the end.
std::wstring SystemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring message = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) message = base::Wide(text::kErrorCodePrefix + std::to_string(error));
  return message;
}

// Starts the Updater. When it cannot start (the file blocked or removed by a protection program,
// elevation refused), the program says why and keeps running: ending it then would look like a
// crash and leave the user with no program at all.
bool LaunchUpdater(std::wstring commandLine) {
  if (const uint32_t error = platform::StartProgram(L"", std::move(commandLine), kUpdaterReadyMs); error != 0) {
    const std::wstring message = base::Wide(text::kUpdaterNotStarted) + SystemMessage(error);
    base::ShowMessage(message, text::kNoticeTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

}  // namespace

// The fetch runs on a thread of its own, so that the window keeps painting, the locks keep their
// period and the keys answer while the server takes its time. The thread only fetches and posts its
// answer to the window; everything the user sees (the boxes, the titles, the Updater's start) stays
// on the window's thread. The job is shared: a check that gave up at its deadline leaves the thread
// to finish on its own, and its late answer is dropped by its number.
struct FetchJob {
  ServerAddress server;
  std::string path;
  ManifestReply reply;
  HWND window = nullptr;
  unsigned number = 0;
};

namespace {

DWORD WINAPI FetchThread(LPVOID parameter) {
  auto* held = static_cast<std::shared_ptr<FetchJob>*>(parameter);
  std::shared_ptr<FetchJob> job = std::move(*held);
  delete held;
  job->reply = FetchManifest(job->server, job->path);
  // The reply is complete before the message can be read (posting orders the writes before it).
  // A window already gone takes no message: the job then ends with this thread.
  (void)::PostMessageW(job->window, kCheckAnsweredMessage, job->number, 0);
  return 0;
}

bool StartFetchThread(const std::shared_ptr<FetchJob>& job) {
  auto* handOver = new std::shared_ptr<FetchJob>(job);
  HANDLE thread = ::CreateThread(nullptr, 0, FetchThread, handOver, 0, nullptr);
  if (thread == nullptr) {
    delete handOver;
    return false;
  }
  ::CloseHandle(thread);
  return true;
}

// What the reply says: no manifest, nothing newer, or the offer.
CheckEvent ReadReply(ManifestReply& reply, std::optional<UpdateOffer>& offer) {
  if (!reply.reached || (reply.body.empty() && !reply.tooLarge)) return CheckEvent::Unreachable;
  std::string& body = reply.body;  // a reply too long to be a manifest arrives empty: version 0
  body.resize(body.find('\0') == std::string::npos ? body.size() : body.find('\0'));
  ManifestDocument manifest;
  (void)manifest.Load(body);  // a broken document reads as empty: version 0
  offer = EvaluateManifest(manifest, ProgramVersion, base::ProgramDirectory(), SystemConversions());
  return offer ? CheckEvent::Offer : CheckEvent::NoOffer;
}

}  // namespace

void UnreachableNotices::Show(HWND window) {
  std::size_t place = 0;
  while (place < std::size(open_) && open_[place].showing) ++place;
  const UINT_PTR timer = kNoticeTimerFirst + place;
  const bool timed = place < std::size(open_) && ::SetTimer(window, timer, kUnreachableTimeoutMs, nullptr) != 0;
  HHOOK hook = nullptr;
  if (timed) {
    open_[place] = Open{true, nullptr};
    g_catching = &open_[place];
    hook = ::SetWindowsHookExW(WH_CBT, CatchNoticeBox, nullptr, ::GetCurrentThreadId());
  }
  (void)base::CallApi(base::Api::MessageBoxTimeoutW, 0, base::WideText(text::kServerUnreachable).c_str(),
                      base::WideText(text::kNoticeTitle).c_str(), 0, 0, kUnreachableTimeoutMs);
  g_catching = nullptr;  // a box that could not be shown was never caught
  if (hook != nullptr) ::UnhookWindowsHookEx(hook);
  if (timed) {
    ::KillTimer(window, timer);
    open_[place] = Open{};
  }
}

bool UnreachableNotices::OnTimer(HWND window, UINT_PTR timer) {
  if (timer < kNoticeTimerFirst || timer >= kNoticeTimerFirst + std::size(open_)) return false;
  ::KillTimer(window, timer);
  Open& notice = open_[timer - kNoticeTimerFirst];
  if (notice.showing && notice.box != nullptr && ::IsWindow(notice.box)) ::EndDialog(notice.box, IDOK);
  return true;
}

UpdateCheck::UpdateCheck() = default;
UpdateCheck::~UpdateCheck() = default;

void UpdateCheck::Start(WindowControls& controls, HWND window) {
  if (run_.Phase() != CheckPhase::Idle) return;  // one check at a time
  // Every file of an update (the Updater, its work folder, the install) lies in a folder built from
  // the program's own: from a path not read whole it would land in another folder.
  if (!base::ProgramPathIsWhole()) {
    base::ShowMessage(text::kUpdatePathUnreadable, text::kNoticeTitle, MB_OK | MB_ICONWARNING);
    return;
  }
  controls_ = &controls;
  window_ = window;
  ShowBoxes(run_.On(CheckEvent::Click, *this));
}

void UpdateCheck::OnAnswered(WPARAM number) { ShowBoxes(run_.Answered(static_cast<unsigned>(number), *this)); }

bool UpdateCheck::OnTimer(UINT_PTR timer) {
  if (notices_.OnTimer(window_, timer)) return true;
  if (timer != kCheckDeadlineTimer && timer != kNoNewVersionTimer) return false;
  // One-shot: stopped before any box opens, so that its message loop does not deliver it again.
  ::KillTimer(window_, timer);
  ShowBoxes(run_.On(timer == kCheckDeadlineTimer ? CheckEvent::DeadlinePassed : CheckEvent::NoNewVersionShown, *this));
  return true;
}

void UpdateCheck::Stop() {
  run_.Stop();
  job_.reset();
  if (window_ != nullptr) {
    ::KillTimer(window_, kCheckDeadlineTimer);
    ::KillTimer(window_, kNoNewVersionTimer);
  }
}

bool UpdateCheck::StartFetch(unsigned number) {
  (void)EnsureUpdaterFile(base::ProgramDirectory());  // checked again before the Updater starts
  // Not make_shared: without type information it links a type comparison of the runtime.
  std::shared_ptr<FetchJob> job(new FetchJob);
  job->server = SplitHostPort(UpdateHost());
  job->path = ManifestRequestPath();
  job->window = window_;
  job->number = number;
  if (::SetTimer(window_, kCheckDeadlineTimer, kManifestDeadlineMs, nullptr) == 0 || !StartFetchThread(job)) {
    ::KillTimer(window_, kCheckDeadlineTimer);
    return false;
  }
  job_ = std::move(job);
  return true;
}

CheckEvent UpdateCheck::TakeAnswer() {
  std::shared_ptr<FetchJob> job = std::move(job_);
  ::KillTimer(window_, kCheckDeadlineTimer);
  std::optional<UpdateOffer> offer;
  const CheckEvent event = ReadReply(job->reply, offer);
  if (event == CheckEvent::Offer) offer_ = std::move(offer);
  return event;
}

bool UpdateCheck::StartNoNewVersionTime() {
  return ::SetTimer(window_, kNoNewVersionTimer, kNoNewVersionMs, nullptr) != 0;
}

void UpdateCheck::ShowBoxes(CheckShows shows) {
  while (shows != CheckShows::Nothing) {
    if (shows == CheckShows::Notice) {
      notices_.Show(window_);
      shows = run_.On(CheckEvent::NoticeClosed, *this);
    } else {
      if (Prompt()) return;  // the Updater started and the window is going: nothing more is shown
      shows = run_.On(CheckEvent::PromptClosed, *this);
    }
  }
}

bool UpdateCheck::Prompt() {
  const std::optional<UpdateOffer> offer = std::move(offer_);
  offer_.reset();
  if (!offer || base::ShowMessage(offer->prompt.c_str(), text::kUpdatePromptTitle, kPromptStyle) != IDOK) {
    return false;
  }
  // Only the Updater this program carries is started. The file was made so when the check began;
  // it is made so again now, as the prompt may have been open for a long time. One that cannot be
  // (in use by another program) is not started: it may be an older Updater, or one changed by
  // anyone. Held open against writers from the comparison until the system has started it.
  const FileHandle updater = HoldUpdaterFile(base::ProgramDirectory());
  if (!updater.Valid()) {
    const bool folderOwn = UpdaterFolderIsOwn(base::ProgramDirectory());
    base::ShowMessage(folderOwn ? text::kUpdaterNotReplaced : text::kUpdaterFolderNotOwn, text::kNoticeTitle,
                      MB_OK | MB_ICONERROR);
    return false;
  }
  if (!LaunchUpdater(offer->commandLine)) return false;
  // The window that owns this check decides its own end (kUpdaterStartedMessage).
  (void)::PostMessageW(window_, kUpdaterStartedMessage, 0, 0);
  return true;
}

}  // namespace ravkit::update
