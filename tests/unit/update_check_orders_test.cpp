// The update check over every order of its events, up to a depth: clicks on "检测升级" (also while
// a notice shows, which leaves the window enabled), the answers of fetch threads (also of checks
// given up), the 15 s deadline, the 3 s of "未检测到新版本", the notice closing (notices nest: a
// check started from one shows its own inside it), the prompt answered. The window's side is
// modelled as the check carries the steps out (a number per fetch, the deadline armed with it);
// every step itself comes from NextCheckStep. After every event:
//   - the title says what runs: "检测升级中..." while fetching and while a notice of a check shows,
//     "未检测到新版本" for its time, "Ravkit" when nothing runs and no notice shows;
//   - the deadline is armed exactly while a fetch is awaited, and an answer counts only for the
//     fetch awaited: one of a check given up changes nothing;
//   - whatever happened, letting the timers, the threads and the boxes run brings the window back
//     to "Ravkit" with nothing running.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Texts.h"
#include "update/CheckFlow.h"

namespace ravkit::update {
namespace {

enum class Reply { Unreachable, NoOffer, Offer };

struct Window {
  CheckPhase phase = CheckPhase::Idle;
  std::string title = text::kWindowTitle;
  unsigned number = 0;                // the fetch awaited, when `awaiting`
  bool awaiting = false;
  bool deadlineArmed = false;
  bool noNewVersionArmed = false;
  std::set<unsigned> threads;         // fetch threads that will still post their answer
  int noticesOpen = 0;
  bool promptOpen = false;
  std::string path;

  void Apply(CheckEvent event) {
    const CheckStep step = NextCheckStep(phase, event);
    phase = step.phase;
    if (!step.title.empty()) title = std::string(step.title);
    switch (step.action) {
      case CheckAction::None: break;
      case CheckAction::StartFetch:
        number += 1;
        awaiting = true;
        deadlineArmed = true;
        threads.insert(number);
        break;
      case CheckAction::ShowUnreachable: ++noticesOpen; break;  // NoticeClosed when it closes
      case CheckAction::StartNoNewVersionTime: noNewVersionArmed = true; break;
      case CheckAction::ShowPrompt: promptOpen = true; break;    // PromptClosed when declined
    }
  }

  void Click() {
    if (phase != CheckPhase::Idle) return;  // one check at a time
    Apply(CheckEvent::Click);
  }
  void Answer(unsigned n, Reply reply) {
    threads.erase(n);
    if (!awaiting || n != number) return;  // the answer of a check given up
    awaiting = false;
    deadlineArmed = false;
    Apply(reply == Reply::Unreachable ? CheckEvent::Unreachable
                                      : reply == Reply::NoOffer ? CheckEvent::NoOffer : CheckEvent::Offer);
  }
  void Deadline() {
    deadlineArmed = false;
    awaiting = false;  // the thread finishes on its own and its answer is dropped
    Apply(CheckEvent::DeadlinePassed);
  }
  void NoNewVersionShown() {
    noNewVersionArmed = false;
    Apply(CheckEvent::NoNewVersionShown);
  }
  void NoticeCloses() {
    --noticesOpen;
    Apply(CheckEvent::NoticeClosed);
  }
  void PromptDeclined() {
    promptOpen = false;
    Apply(CheckEvent::PromptClosed);
  }
};

std::optional<std::string> Broken(const Window& w) {
  const std::string_view expected =
      w.phase == CheckPhase::Fetching       ? text::kTitleChecking
      : w.phase == CheckPhase::NoNewVersion ? text::kTitleNoNewVersion
      : w.phase == CheckPhase::Prompting    ? text::kTitleChecking
      : w.noticesOpen > 0                   ? text::kTitleChecking
                                            : text::kWindowTitle;
  // With notices nested (a check started from one shows its own inside it), the one closed first
  // puts "Ravkit" back while another may still show: no check runs by then.
  const bool nestedNoticeLeft = w.phase == CheckPhase::Idle && w.noticesOpen > 0 && w.title == text::kWindowTitle;
  if (w.title != expected && !nestedNoticeLeft) return "the title reads \"" + w.title + "\"";
  if (w.deadlineArmed != (w.phase == CheckPhase::Fetching)) return "the deadline does not follow the fetch";
  if (w.awaiting != (w.phase == CheckPhase::Fetching)) return "a fetch awaited with no check running";
  if (w.promptOpen != (w.phase == CheckPhase::Prompting)) return "the prompt does not follow the check";
  return std::nullopt;
}

// Everything that may come next, each with its name.
std::vector<std::pair<std::string, Window>> Nexts(const Window& w, bool withClicks) {
  std::vector<std::pair<std::string, Window>> out;
  auto add = [&](const std::string& name, auto change) {
    Window n = w;
    change(n);
    out.emplace_back(name, n);
  };
  // The prompt is task-modal: no menu while it is open. The notice is not.
  if (withClicks && !w.promptOpen) add("click", [](Window& n) { n.Click(); });
  for (unsigned t : w.threads) {
    add("answer" + std::to_string(t) + "-none", [t](Window& n) { n.Answer(t, Reply::Unreachable); });
    add("answer" + std::to_string(t) + "-same", [t](Window& n) { n.Answer(t, Reply::NoOffer); });
    add("answer" + std::to_string(t) + "-offer", [t](Window& n) { n.Answer(t, Reply::Offer); });
  }
  if (w.deadlineArmed) add("deadline", [](Window& n) { n.Deadline(); });
  if (w.noNewVersionArmed) add("3s", [](Window& n) { n.NoNewVersionShown(); });
  if (w.noticesOpen > 0) add("notice-closes", [](Window& n) { n.NoticeCloses(); });
  if (w.promptOpen) add("prompt-declined", [](Window& n) { n.PromptDeclined(); });
  return out;
}

// Letting everything but the player run, in any one order, ends with nothing running.
bool SettlesToRavkit(Window w) {
  for (int step = 0; step < 64; ++step) {
    const auto nexts = Nexts(w, false);
    if (nexts.empty()) return w.phase == CheckPhase::Idle && w.title == text::kWindowTitle && !w.deadlineArmed;
    w = nexts.front().second;
  }
  return false;
}

std::optional<std::string> Walk(const Window& w, int left, long long& runs) {
  ++runs;
  if (!SettlesToRavkit(w)) return "the window does not come back to \"Ravkit\" after:" + w.path;
  if (left == 0) return std::nullopt;
  for (auto& [name, next] : Nexts(w, true)) {
    next.path = w.path + " " + name;
    if (std::optional<std::string> broken = Broken(next)) return *broken + " after:" + next.path;
    if (std::optional<std::string> broken = Walk(next, left - 1, runs)) return broken;
  }
  return std::nullopt;
}

TEST(UpdateCheckOrders, EveryOrderUpToNineStepsKeepsTheTitleAndTheFetchInStep) {
  long long runs = 0;
  EXPECT_EQ(Walk(Window{}, 9, runs), std::nullopt);
  EXPECT_GT(runs, 10000);
}

}  // namespace
}  // namespace ravkit::update
