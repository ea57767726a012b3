/*
 * Decides each step of an update check from the phase and the event alone. It keeps no state: the
 * caller stores the returned phase and carries out the action. An event that does not fit the
 * phase returns that phase with no title and no action.
 */
#include "update/CheckFlow.h"

#include "base/Texts.h"

namespace ravkit::update {

CheckStep NextCheckStep(CheckPhase phase, CheckEvent event) {
  const CheckStep unchanged{phase, {}, CheckAction::None};
  switch (event) {
    case CheckEvent::Click:
      if (phase != CheckPhase::Idle) return unchanged;
      return {CheckPhase::Fetching, text::kTitleChecking, CheckAction::StartFetch};
    case CheckEvent::Unreachable:
    case CheckEvent::DeadlinePassed:
      if (phase != CheckPhase::Fetching) return unchanged;
      // The empty title leaves the checking title up until NoticeClosed restores the window's own;
      // the phase is Idle already, so a click can start another check before that.
      return {CheckPhase::Idle, {}, CheckAction::ShowUnreachable};
    case CheckEvent::NoOffer:
      if (phase != CheckPhase::Fetching) return unchanged;
      return {CheckPhase::NoNewVersion, text::kTitleNoNewVersion, CheckAction::StartNoNewVersionTime};
    case CheckEvent::Offer:
      if (phase != CheckPhase::Fetching) return unchanged;
      return {CheckPhase::Prompting, {}, CheckAction::ShowPrompt};
    case CheckEvent::NoNewVersionShown:
      if (phase != CheckPhase::NoNewVersion) return unchanged;
      return {CheckPhase::Idle, text::kWindowTitle, CheckAction::None};
    case CheckEvent::PromptClosed:
      if (phase != CheckPhase::Prompting) return unchanged;
      return {CheckPhase::Idle, text::kWindowTitle, CheckAction::None};
    case CheckEvent::NoticeClosed:
      if (phase != CheckPhase::Idle) return unchanged;
      return {CheckPhase::Idle, text::kWindowTitle, CheckAction::None};
  }
  return unchanged;
}

}  // namespace ravkit::update
