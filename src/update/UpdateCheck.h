// The update check behind the menu item "检测升级": the manifest fetched on a thread of its own,
// the window's title telling how it goes, the prompt, and the Updater's start. Its steps are
// CheckRun's (update/CheckFlow.h); this object is their window's side and shows their boxes, on the
// window's thread.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "base/WindowControls.h"
#include "update/CheckFlow.h"
#include "update/UpdateOffer.h"

namespace ravkit::update {

// Posted by the fetch's thread to the window when it has its answer; wParam is the check's number.
inline constexpr UINT kCheckAnsweredMessage = WM_APP + 1;
// Posted by the check to the window once the Updater has started: the window then goes, as it does
// when closed, and the program ends the way it always does. The Updater waits for that end.
inline constexpr UINT kUpdaterStartedMessage = WM_APP + 2;
// The window's timers of the check: the fetch's deadline, and the time "未检测到新版本" shows.
inline constexpr UINT_PTR kCheckDeadlineTimer = 41;
inline constexpr UINT_PTR kNoNewVersionTimer = 42;
// The timers of open "未接通升级服务器" notices: kNoticeTimerFirst + the notice's place.
inline constexpr UINT_PTR kNoticeTimerFirst = 43;

struct FetchJob;

// The notice "未接通升级服务器", which closes itself after 3 s through MessageBoxTimeoutW. Wine's
// version of that function shows the box but ignores the time-out, so a timer of the window closes
// the box as well when the system has not done so by then. The timer comes inside the box's own
// message loop, or inside the loop of a later box: the notice leaves the main window enabled, so a
// second check can open a second notice while the first is up. Each timer therefore closes only
// its own box, caught as the box is created.
class UnreachableNotices {
 public:
  // Shows a notice and returns once it is closed; `window` carries its timer.
  void Show(HWND window);
  // True when the timer was a notice's: its box is closed, if it is still up.
  bool OnTimer(HWND window, UINT_PTR timer);

  // A notice that is up; checks nest only as deep as a user clicks.
  struct Open {
    bool showing = false;
    HWND box = nullptr;  // none until it is caught
  };

 private:
  Open open_[8];
};

class UpdateCheck {
 public:
  UpdateCheck();
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // The menu item: starts a check unless one runs. The window's title shows how it goes; the
  // window receives the answer (kCheckAnsweredMessage) and the check's timers, and hands them to
  // OnAnswered and OnTimer. Both outlive the check.
  void Start(WindowControls& controls, HWND window);
  void OnAnswered(WPARAM number);
  // True when the timer was the check's.
  bool OnTimer(UINT_PTR timer);

  // Stops looking for the running check's answer: nothing of the check shows any more.
  void Stop();

  // The window's side of the check's steps (CheckSide, update/CheckFlow.h): called by them only.
  void SetTitle(std::string_view title) { controls_->SetTitle(title); }
  bool StartFetch(unsigned number);
  CheckEvent TakeAnswer();
  void DropFetch() { job_.reset(); }
  bool StartNoNewVersionTime();

 private:
  // Shows the boxes the steps leave to show, each followed by the step of its close.
  void ShowBoxes(CheckShows shows);
  // The offer's prompt and, when it is taken, the Updater's start. True when the Updater started:
  // the window is told (kUpdaterStartedMessage) and goes, and the program ends.
  bool Prompt();

  CheckRun run_;
  WindowControls* controls_ = nullptr;
  HWND window_ = nullptr;
  std::shared_ptr<FetchJob> job_;  // the running check's fetch; empty when none is awaited
  std::optional<UpdateOffer> offer_;  // from the answer to the prompt
  UnreachableNotices notices_;
};

}  // namespace ravkit::update
