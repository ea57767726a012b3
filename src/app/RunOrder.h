// The order of a run, from the mending of an interrupted install to the end of the message loop,
// over the steps a run takes. Portable: the entry (Entry.cpp) gives the real steps, the unit tests
// a recording.
#pragma once

namespace ravkit::app {

class RunSteps {
 public:
  virtual ~RunSteps() = default;
  // An install that ended part-way is put back first. False: what was put back is this program's
  // own file, started in this run's place.
  virtual bool MendInterruptedInstall() = 0;
  virtual bool MakeWindow() = 0;       // hidden, with its controls; false on failure
  virtual void ReportWindowFailed() = 0;  // the fatal report's box; the run then ends with -1
  virtual bool OnlyInstance() = 0;       // false: another instance runs
  virtual void TellAlreadyRunning() = 0; // the notice that another instance runs
  virtual void StartWatch() = 0;
  virtual void AttachGame() = 0;         // the start-up attachment: blue at once, never noticed
  virtual void ShowVersion() = 0;
  virtual void StartAboutCountdown() = 0;
  virtual void ShowWindow() = 0;         // tooltips, global keys, then on the screen
  virtual void SayProgramIsUp() = 0;     // to an Updater waiting for this run's window
  virtual int RunMessageLoop() = 0;      // until the window is gone; the exit code
};

// Takes the steps in the one order a run has, and returns the run's exit code: 0 when it ends
// before its window shows. Nothing of a run that ends early (another instance, a file put back in
// its place) is attached, started or shown.
int RunInOrder(RunSteps& steps);

}  // namespace ravkit::app
