// Where the download window stands, and whether it may close at once: decided by the download's
// notices and the install, never by what its log shows. Portable.
#pragma once

#include <optional>

#include "updater/UpdaterEnd.h"

namespace ravkit::updater {

enum class WindowStage {
  NotStarted,      // the window is made, the download not yet started
  Downloading,     // the transfer runs
  DownloadFailed,  // the transfer ended without its archive, or could not start
  Installing,      // the download is complete and the install's steps run
  Ended,           // the Updater's end is decided
};

// The stage after an engine notice (updater/TransferNotices.h): only a running download moves, to
// the install on its end notice or to its failure on the thread's failed end.
WindowStage AfterNotice(WindowStage stage, int code);

enum class CloseDecision { Allow, AskUser };

// Asked only while the download runs: a close would throw it away.
CloseDecision DecideClose(WindowStage stage);

// How the Updater ends when its window closes in `stage` (once allowed, or asked and not kept):
// none where the end is not the close's to decide (the install's steps decide theirs, and an end
// decided stays).
std::optional<UpdaterEnd> EndOfClose(WindowStage stage);

}  // namespace ravkit::updater
