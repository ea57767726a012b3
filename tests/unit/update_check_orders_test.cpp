// The update check over every order of its events, up to a depth, driven through the program's own
// check (update::CheckRun): clicks on "检测升级" (also while a notice shows, which leaves the window
// enabled; also one whose fetch cannot be started), the answers of fetch threads (also of checks
// given up), the 15 s deadline, the 3 s of "未检测到新版本", the box on top closing (a notice, or the
// prompt declined). Boxes nest as their message loops do: a check started from a notice shows its
// own inside it, and only the box on top can return. The window's side is this walk's: it keeps the
// title, the deadline and the threads as the check asks for them. After every event:
//   - the title says what runs: "检测升级中..." while fetching and while a notice of a check shows,
//     "未检测到新版本" for its time, "Ravkit" when nothing runs and no notice shows;
//   - the deadline is armed exactly while a fetch is awaited; only the answer of the fetch awaited
//     is read, once, and never one whose deadline passed; each fetch has a number of its own;
//   - the prompt is open exactly while the check is at its prompt;
//   - whatever happened, letting the timers, the threads and the boxes run brings the window back
//     to "Ravkit" with nothing running.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Texts.h"
#include "update/CheckFlow.h"

namespace ravkit::update {
namespace {

enum class Reply { Unreachable, NoOffer, Offer };

// Fetch numbers as bits: a walk of this depth starts fewer than 32 fetches.
bool Has(uint32_t set, unsigned number) { return number < 32 && (set >> number & 1u) != 0; }
void Put(uint32_t& set, unsigned number) { set |= number < 32 ? 1u << number : 0u; }

// The window's side of the check, as the Win32 check keeps it.
struct Side {
  std::string_view title = text::kWindowTitle;  // the check hands in texts of the program's own
  bool deadlineArmed = false;
  bool noNewVersionArmed = false;
  bool refuseStart = false;  // the next fetch's deadline or thread cannot be started
  uint32_t started = 0;      // every fetch number started
  uint32_t threads = 0;      // fetch threads that will still post their answer
  uint32_t givenUp = 0;      // fetches whose deadline passed
  uint32_t taken = 0;        // fetches whose answer was read
  unsigned latest = 0;       // the fetch started last
  unsigned answering = 0;    // the thread whose answer the window is reading
  Reply reply = Reply::Unreachable;
  const char* fault = nullptr;

  void SetTitle(std::string_view t) { title = t; }
  bool StartFetch(unsigned number) {
    if (refuseStart) return false;
    if (Has(started, number) || number >= 32) fault = "a fetch number used twice";
    Put(started, number);
    deadlineArmed = true;
    Put(threads, number);
    latest = number;
    return true;
  }
  CheckEvent TakeAnswer() {
    if (answering != latest || Has(givenUp, answering) || Has(taken, answering))
      fault = "the answer of a fetch read, which no check awaits";
    Put(taken, answering);
    deadlineArmed = false;
    return reply == Reply::Unreachable ? CheckEvent::Unreachable
                                       : reply == Reply::NoOffer ? CheckEvent::NoOffer : CheckEvent::Offer;
  }
  void DropFetch() {}  // the thread finishes on its own; what it posts is judged by its number
  bool StartNoNewVersionTime() {
    noNewVersionArmed = true;
    return true;
  }
};
static_assert(CheckSide<Side>);

struct Window {
  CheckRun run;
  Side side;
  std::array<CheckShows, 16> boxes{};  // the boxes up, the last on top
  std::size_t up = 0;

  void Open(CheckShows shows) {
    if (shows != CheckShows::Nothing) boxes.at(up++) = shows;
  }
  int Notices() const {
    int n = 0;
    for (std::size_t i = 0; i < up; ++i) n += boxes[i] == CheckShows::Notice;
    return n;
  }
  bool PromptOpen() const {
    for (std::size_t i = 0; i < up; ++i)
      if (boxes[i] == CheckShows::Prompt) return true;
    return false;
  }
};

std::optional<std::string> Broken(const Window& w) {
  if (w.side.fault != nullptr) return w.side.fault;
  const CheckPhase phase = w.run.Phase();
  const std::string_view expected =
      phase == CheckPhase::Fetching       ? text::kTitleChecking
      : phase == CheckPhase::NoNewVersion ? text::kTitleNoNewVersion
      : phase == CheckPhase::Prompting    ? text::kTitleChecking
      : w.Notices() > 0                   ? text::kTitleChecking
                                          : text::kWindowTitle;
  // With notices nested, the inner one closing puts "Ravkit" back while the outer one still shows:
  // no check runs by then.
  const bool nestedNoticeLeft = phase == CheckPhase::Idle && w.Notices() > 0 && w.side.title == text::kWindowTitle;
  if (w.side.title != expected && !nestedNoticeLeft) return "the title reads \"" + std::string(w.side.title) + "\"";
  if (w.side.deadlineArmed != (phase == CheckPhase::Fetching)) return "the deadline does not follow the fetch";
  if (w.PromptOpen() != (phase == CheckPhase::Prompting)) return "the prompt does not follow the check";
  return std::nullopt;
}

enum class Move { Click, ClickUnstarted, Answer, Deadline, NoNewVersionShown, TopCloses };
struct Taken {
  Move move;
  unsigned thread = 0;
  Reply reply = Reply::Unreachable;
};

std::string Name(const Taken& t, bool noticeOnTop) {
  switch (t.move) {
    case Move::Click: return "click";
    case Move::ClickUnstarted: return "click-unstarted";
    case Move::Answer:
      return "answer" + std::to_string(t.thread) +
             (t.reply == Reply::Unreachable ? "-none" : t.reply == Reply::NoOffer ? "-same" : "-offer");
    case Move::Deadline: return "deadline";
    case Move::NoNewVersionShown: return "3s";
    case Move::TopCloses: return noticeOnTop ? "notice-closes" : "prompt-declined";
  }
  return "?";
}

void Apply(Window& n, const Taken& t) {
  switch (t.move) {
    case Move::Click: n.Open(n.run.On(CheckEvent::Click, n.side)); break;
    case Move::ClickUnstarted:
      n.side.refuseStart = true;
      n.Open(n.run.On(CheckEvent::Click, n.side));
      n.side.refuseStart = false;
      break;
    case Move::Answer:
      n.side.threads &= ~(1u << t.thread);
      n.side.answering = t.thread;
      n.side.reply = t.reply;
      n.Open(n.run.Answered(t.thread, n.side));
      break;
    case Move::Deadline:
      n.side.deadlineArmed = false;  // one-shot
      Put(n.side.givenUp, n.side.latest);
      n.Open(n.run.On(CheckEvent::DeadlinePassed, n.side));
      break;
    case Move::NoNewVersionShown:
      n.side.noNewVersionArmed = false;
      n.Open(n.run.On(CheckEvent::NoNewVersionShown, n.side));
      break;
    case Move::TopCloses: {
      const CheckShows top = n.boxes[--n.up];
      n.Open(n.run.On(top == CheckShows::Notice ? CheckEvent::NoticeClosed : CheckEvent::PromptClosed, n.side));
      break;
    }
  }
}

// Everything that may come next.
std::vector<Taken> Nexts(const Window& w, bool withClicks) {
  std::vector<Taken> out;
  // The prompt is task-modal: no menu while it is open. The notice is not.
  const bool promptOnTop = w.up > 0 && w.boxes[w.up - 1] == CheckShows::Prompt;
  if (withClicks && !promptOnTop) out.insert(out.end(), {{Move::Click}, {Move::ClickUnstarted}});
  for (unsigned t = 0; t < 32; ++t)
    if (Has(w.side.threads, t))
      for (Reply reply : {Reply::Unreachable, Reply::NoOffer, Reply::Offer}) out.push_back({Move::Answer, t, reply});
  if (w.side.deadlineArmed) out.push_back({Move::Deadline});
  if (w.side.noNewVersionArmed) out.push_back({Move::NoNewVersionShown});
  if (w.up > 0) out.push_back({Move::TopCloses});
  return out;
}

// Letting everything but the player run, in any one order, ends with nothing running.
bool SettlesToRavkit(Window w) {
  for (int step = 0; step < 64; ++step) {
    const std::vector<Taken> nexts = Nexts(w, false);
    if (nexts.empty()) {
      return w.run.Phase() == CheckPhase::Idle && w.side.title == text::kWindowTitle && !w.side.deadlineArmed;
    }
    Apply(w, nexts.front());
  }
  return false;
}

struct Walk {
  long long runs = 0;
  std::vector<std::string> path;

  std::string Path() const {
    std::string p;
    for (const std::string& name : path) p += " " + name;
    return p;
  }

  std::optional<std::string> From(const Window& w, int left) {
    ++runs;
    if (!SettlesToRavkit(w)) return "the window does not come back to \"Ravkit\" after:" + Path();
    if (left == 0) return std::nullopt;
    for (const Taken& t : Nexts(w, true)) {
      Window next = w;
      Apply(next, t);
      path.push_back(Name(t, w.up > 0 && w.boxes[w.up - 1] == CheckShows::Notice));
      if (std::optional<std::string> broken = Broken(next)) return *broken + " after:" + Path();
      if (std::optional<std::string> broken = From(next, left - 1)) return broken;
      path.pop_back();
    }
    return std::nullopt;
  }
};

TEST(UpdateCheckOrders, EveryOrderUpToNineStepsKeepsTheTitleAndTheFetchInStep) {
  Walk walk;
  EXPECT_EQ(walk.From(Window{}, 9), std::nullopt);
  EXPECT_GT(walk.runs, 10000);
}

}  // namespace
}  // namespace ravkit::update
