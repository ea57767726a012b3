// Every way the Updater can end, and what each end shows and starts: at most one box (its text,
// caption and icon), then the program that started the Updater started again, or not. Decided
// here alone, whichever part of the Updater came to the end; on Windows ConcludeUpdate
// (updater/InstallUpdate.h) shows the box and starts the program, once, as the Updater ends.
// Portable.
#pragma once

namespace ravkit::updater {

enum class UpdaterEnd {
  // Before the window is made.
  BadCommandLine,            // not the main program's command line
  OwnPathUnreadable,         // no folder of its own known: nothing is done and nothing started
  EarlierInstallNotPutBack,  // a backup left by an interrupted install could not be put back
  WindowNotMade,             // the window could not be made: nothing was fetched
  // The download.
  WorkFolderRefused,         // the download's folder is no folder of its own: nothing was fetched
  DownloadFailed,            // the download ended without its archive, or could not start
  Cancelled,                 // the window was closed during the download, or before anything was placed
  InstallNotStarted,         // the install's thread could not be made: no step was done
  // The install's refusals: nothing of it stays.
  NotSigned,
  NotNewer,
  VersionUnreadable,
  ProgramStillRunning,       // the program did not end: nothing was placed, and it is not started twice
  NotUnpacked,
  UnpackFolderNotOwn,        // the unpack folder was swapped for a link after the unpacking
  NameRefused,
  CopyPutBack,               // a file could not be replaced; every replaced one was put back
  CopyNotPutBack,            // a file could not be replaced, and not all replaced ones were put back
  DidNotComeUpPutBack,       // the new program gave no sign of life; the old files are back
  DidNotComeUpNotPutBack,    // the same, and not all old files could be put back
  // The install stands.
  Installed,                 // the new program came up and the install is final
  InstalledNotWatched,       // final, but its sign of life could not be watched: not started yet
  NotFinal,                  // the new program came up, but the install could not be made final
  NotFinalNotWatched,        // not final, and the new program not started yet
};

// The last of UpdaterEnd, for walking all of them.
inline constexpr UpdaterEnd kLastUpdaterEnd = UpdaterEnd::NotFinalNotWatched;

enum class BoxIcon { None, Stop, Warning };

// What an end shows and starts. A box is task-modal with one OK button.
struct EndShown {
  const char* text = nullptr;     // GBK; none: no box
  const char* caption = nullptr;  // GBK
  BoxIcon icon = BoxIcon::None;
  bool startProgram = false;      // after the box: the program is started (again)
};

EndShown ShownAtEnd(UpdaterEnd end);

}  // namespace ravkit::updater
