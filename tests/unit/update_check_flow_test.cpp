#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "base/Texts.h"
#include "update/CheckFlow.h"

namespace ravkit::update {
namespace {

using Phase = CheckPhase;
using Event = CheckEvent;
using Action = CheckAction;

struct Case {
  Phase from;
  Event event;
  Phase to;
  std::string_view title;  // empty: the title stays
  Action action;
};

TEST(CheckFlow, EveryStepOfACheck) {
  const std::vector<Case> cases = {
      // A click starts a check; a click while one runs, in whatever phase, does nothing.
      {Phase::Idle, Event::Click, Phase::Fetching, text::kTitleChecking, Action::StartFetch},
      {Phase::Fetching, Event::Click, Phase::Fetching, "", Action::None},
      {Phase::NoNewVersion, Event::Click, Phase::NoNewVersion, "", Action::None},
      {Phase::Prompting, Event::Click, Phase::Prompting, "", Action::None},
      // No manifest, or none in time: the check is over when the notice shows, and the title stays
      // "检测升级中..." until it closes.
      {Phase::Fetching, Event::Unreachable, Phase::Idle, "", Action::ShowUnreachable},
      {Phase::Fetching, Event::DeadlinePassed, Phase::Idle, "", Action::ShowUnreachable},
      {Phase::Idle, Event::NoticeClosed, Phase::Idle, text::kWindowTitle, Action::None},
      // A check started while the notice showed keeps its title when the notice closes.
      {Phase::Fetching, Event::NoticeClosed, Phase::Fetching, "", Action::None},
      {Phase::NoNewVersion, Event::NoticeClosed, Phase::NoNewVersion, "", Action::None},
      // Nothing newer: shown for its time, then "Ravkit".
      {Phase::Fetching, Event::NoOffer, Phase::NoNewVersion, text::kTitleNoNewVersion, Action::StartNoNewVersionTime},
      {Phase::NoNewVersion, Event::NoNewVersionShown, Phase::Idle, text::kWindowTitle, Action::None},
      // An offer: the prompt, and "Ravkit" once it is answered (and the Updater was not started).
      {Phase::Fetching, Event::Offer, Phase::Prompting, "", Action::ShowPrompt},
      {Phase::Prompting, Event::PromptClosed, Phase::Idle, text::kWindowTitle, Action::None},
      // An answer or a deadline that no fetch waits for belongs to a check given up.
      {Phase::Idle, Event::Unreachable, Phase::Idle, "", Action::None},
      {Phase::Idle, Event::DeadlinePassed, Phase::Idle, "", Action::None},
      {Phase::Idle, Event::Offer, Phase::Idle, "", Action::None},
      {Phase::NoNewVersion, Event::NoOffer, Phase::NoNewVersion, "", Action::None},
      {Phase::Prompting, Event::DeadlinePassed, Phase::Prompting, "", Action::None},
      {Phase::Fetching, Event::NoNewVersionShown, Phase::Fetching, "", Action::None},
      {Phase::Fetching, Event::PromptClosed, Phase::Fetching, "", Action::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << static_cast<int>(c.from) << ", event " << static_cast<int>(c.event));
    const CheckStep step = NextCheckStep(c.from, c.event);
    EXPECT_EQ(step.phase, c.to);
    EXPECT_EQ(step.title, c.title);
    EXPECT_EQ(step.action, c.action);
  }
}

// The whole of one check that finds nothing, then a second one: the titles in the order shown.
TEST(CheckFlow, TwoChecksInARowShowTheirTitlesInOrder) {
  Phase phase = Phase::Idle;
  std::vector<std::string_view> titles;
  for (Event event : {Event::Click, Event::NoOffer, Event::Click, Event::NoNewVersionShown, Event::Click,
                      Event::DeadlinePassed, Event::NoticeClosed}) {
    const CheckStep step = NextCheckStep(phase, event);
    phase = step.phase;
    if (!step.title.empty()) titles.push_back(step.title);
  }
  EXPECT_EQ(phase, Phase::Idle);
  EXPECT_EQ(titles, (std::vector<std::string_view>{text::kTitleChecking, text::kTitleNoNewVersion, text::kWindowTitle,
                                                   text::kTitleChecking, text::kWindowTitle}));
}

}  // namespace
}  // namespace ravkit::update
