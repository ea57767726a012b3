// What an update check does next, given what has happened: the title it shows, what it opens or
// starts, and whether it is still running. Portable; the Win32 check (UpdateCheck.h) carries the
// steps out.
#pragma once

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

}  // namespace ravkit::update
