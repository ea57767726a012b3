// What an update check does next, given what has happened: the title it shows, what it opens or
// starts, and whether it is still running; and the check that takes these steps (CheckRun). Portable;
// the Win32 check (UpdateCheck.h) is the window's side of the steps and shows their boxes.
#pragma once

#include <concepts>
#include <string_view>

namespace ravkit::update {

enum class CheckPhase {
  Idle,           // no check: the title reads "Ravkit"
  Fetching,       // from the click until the answer, or the deadline
  NoNewVersion,   // "未检测到新版本" shown for its time
  Prompting,      // the offer's prompt is open, then the Updater starts
};

enum class CheckEvent {
  Click,             // the menu item "检测升级"
  Unreachable,       // the answer: no manifest came back (or the fetch could not be started)
  DeadlinePassed,    // the whole fetch took longer than its deadline
  NoOffer,           // the answer: a manifest, and nothing newer in it
  Offer,             // the answer: a newer version
  NoNewVersionShown, // the "no new version" title has been shown for its time
  PromptClosed,      // the prompt was answered, and what it asked for is done (or refused)
  NoticeClosed,      // the "未接通升级服务器" notice closed
};

enum class CheckAction {
  None,
  StartFetch,        // write the Updater's file and start the fetch with its deadline
  ShowUnreachable,   // the self-closing notice (the check is over while it shows)
  StartNoNewVersionTime,
  ShowPrompt,
};

struct CheckStep {
  CheckPhase phase = CheckPhase::Idle;
  std::string_view title;  // the window's new title; empty: the title stays as it is
  CheckAction action = CheckAction::None;
};

// One check at a time: a click while one runs does nothing. An answer or a deadline that comes
// when no fetch is waiting for it belongs to a check given up, and does nothing either. The notice
// leaves the main window enabled, so a check can start while it shows: its closing puts "Ravkit"
// back only when no check runs by then.
CheckStep NextCheckStep(CheckPhase phase, CheckEvent event);

// The window's side of a check: its title, the fetch on a thread of its own with its deadline, and
// the time "未检测到新版本" shows. The Win32 check (UpdateCheck.h) is one.
template <class Side>
concept CheckSide = requires(Side& side, std::string_view title, unsigned number) {
  side.SetTitle(title);
  // Writes the Updater's file, arms the deadline and starts fetch `number`, which answers with its
  // number. False when the deadline or the thread could not be started: neither then runs.
  { side.StartFetch(number) } -> std::same_as<bool>;
  // The fetch awaited has answered: its deadline stops and its reply is read, as Unreachable,
  // NoOffer or Offer (the offer kept for the prompt).
  { side.TakeAnswer() } -> std::same_as<CheckEvent>;
  // The fetch awaited is given up at its deadline: its thread finishes on its own.
  side.DropFetch();
  // Starts the time "未检测到新版本" shows. False when it could not be started.
  { side.StartNoNewVersionTime() } -> std::same_as<bool>;
};

// The box a step leaves the window to show: none, the notice "未接通升级服务器" (its close is the
// event NoticeClosed), or the offer's prompt (PromptClosed, unless the Updater started). The notice leaves the window working, so steps of a second check may come while it
// shows; the prompt is task-modal.
enum class CheckShows { Nothing, Notice, Prompt };

// One window's update checks, one at a time, each step from NextCheckStep. Only the answer of the
// fetch awaited counts: one of a check given up at its deadline, or stopped, changes nothing.
class CheckRun {
 public:
  CheckPhase Phase() const { return phase_; }
  // The event, but for the answer of a fetch (Answered).
  template <CheckSide Side>
  CheckShows On(CheckEvent event, Side& side) {
    if (event == CheckEvent::DeadlinePassed) {
      awaiting_ = false;
      side.DropFetch();  // the thread finishes on its own and its answer is dropped
    }
    return Apply(event, side);
  }
  // Fetch `number` has answered.
  template <CheckSide Side>
  CheckShows Answered(unsigned number, Side& side) {
    if (!awaiting_ || number != number_) return CheckShows::Nothing;  // the answer of a check given up
    awaiting_ = false;
    return Apply(side.TakeAnswer(), side);
  }
  // No answer is awaited any more: the program is ending.
  void Stop() { awaiting_ = false; }

 private:
  template <CheckSide Side>
  CheckShows Apply(CheckEvent event, Side& side) {
    const CheckStep step = NextCheckStep(phase_, event);
    phase_ = step.phase;
    if (!step.title.empty()) side.SetTitle(step.title);
    switch (step.action) {
      case CheckAction::None:
        break;
      case CheckAction::StartFetch:
        if (!side.StartFetch(++number_)) return Apply(CheckEvent::Unreachable, side);
        awaiting_ = true;
        break;
      case CheckAction::ShowUnreachable:
        // The check is over once the notice shows; one started from it meanwhile runs as any other.
        return CheckShows::Notice;
      case CheckAction::StartNoNewVersionTime:
        // Shown for its time by a timer, not a sleep: the window goes on answering meanwhile.
        if (!side.StartNoNewVersionTime()) return Apply(CheckEvent::NoNewVersionShown, side);
        break;
      case CheckAction::ShowPrompt:
        return CheckShows::Prompt;
    }
    return CheckShows::Nothing;
  }

  CheckPhase phase_ = CheckPhase::Idle;
  unsigned number_ = 0;     // of the latest fetch, as its answer carries it
  bool awaiting_ = false;   // its answer still counts
};

}  // namespace ravkit::update
