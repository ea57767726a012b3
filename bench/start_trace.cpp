// Ravkit with its start-up timed step by step: the program's own steps in their own order, each
// timed from the moment the system made the process. Not a product build; bench/ab_start.py --trace
// runs it and prints the medians.
//
// When the window is up (before the message loop), one line is appended to the file named by the
// setting RAVKIT_START_TRACE: "made-to-run <ms>" followed by "<step> <start ms> <end ms>" pairs,
// all on one line, milliseconds since the process was made.
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/Program.h"
#include "app/ProgramRun.h"

namespace ravkit::app {

namespace {

// Milliseconds since the process was made, on the system's clock of the day (the process's
// creation time is given on it).
double SinceMade() {
  FILETIME made{}, ended{}, kernel{}, user{}, now{};
  ::GetProcessTimes(::GetCurrentProcess(), &made, &ended, &kernel, &user);
  ::GetSystemTimePreciseAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(now) - ticks(made)) / 10000.0;
}

class TracedRun final : public RunSteps {
 public:
  explicit TracedRun(RunSteps& steps) : steps_(steps) { line_ = "made-to-run " + Ms(SinceMade()); }

  bool MendInterruptedInstall() override { return Timed("mend", [&] { return steps_.MendInterruptedInstall(); }); }
  bool MakeWindow() override { return Timed("make-window", [&] { return steps_.MakeWindow(); }); }
  void ReportWindowFailed() override { steps_.ReportWindowFailed(); }
  bool OnlyInstance() override { return Timed("only-instance", [&] { return steps_.OnlyInstance(); }); }
  void TellAlreadyRunning() override { steps_.TellAlreadyRunning(); }
  void StartWatch() override { Timed("start-watch", [&] { steps_.StartWatch(); return true; }); }
  void AttachGame() override { Timed("attach-game", [&] { steps_.AttachGame(); return true; }); }
  void ShowVersion() override { Timed("show-version", [&] { steps_.ShowVersion(); return true; }); }
  void StartAboutCountdown() override { Timed("about-count", [&] { steps_.StartAboutCountdown(); return true; }); }
  void ShowWindow() override { Timed("show-window", [&] { steps_.ShowWindow(); return true; }); }
  void SayProgramIsUp() override { Timed("say-up", [&] { steps_.SayProgramIsUp(); return true; }); }
  int RunMessageLoop() override {
    Write();
    return steps_.RunMessageLoop();
  }

 private:
  static std::string Ms(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", ms);
    return text;
  }

  template <typename Step>
  bool Timed(const char* name, Step step) {
    const double start = SinceMade();
    const bool result = step();
    line_ += std::string(" ") + name + " " + Ms(start) + " " + Ms(SinceMade());
    return result;
  }

  void Write() const {
    char path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("RAVKIT_START_TRACE", path, sizeof path);
    if (length == 0 || length >= sizeof path) return;
    if (FILE* file = std::fopen(path, "a")) {
      std::fprintf(file, "%s\n", line_.c_str());
      std::fclose(file);
    }
  }

  RunSteps& steps_;
  std::string line_;
};

}  // namespace

int Run(HINSTANCE instance, Program& program) {
  ProgramRun run(instance, program);
  TracedRun traced(run);
  return RunInOrder(traced);
}

}  // namespace ravkit::app
