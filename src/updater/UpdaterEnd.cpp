#include "updater/UpdaterEnd.h"

#include "updater/UpdaterTexts.h"

namespace ravkit::updater {
namespace {

// The program that started the Updater has ended: after a refusal it is started again as it was.
EndShown Refused(const char* text) { return {text, text::kRefusedCaption, BoxIcon::Warning, true}; }

}  // namespace

EndShown ShownAtEnd(UpdaterEnd end) {
  switch (end) {
    case UpdaterEnd::BadCommandLine: return {text::kBadCallText, text::kBadCallCaption, BoxIcon::Stop, true};
    // No folder is known to be the program's: nothing is started.
    case UpdaterEnd::OwnPathUnreadable: return {text::kOwnPathUnreadable, text::kRefusedCaption, BoxIcon::Stop, false};
    case UpdaterEnd::EarlierInstallNotPutBack: return Refused(text::kEarlierInstallNotRestored);
    case UpdaterEnd::WindowNotMade: return Refused(text::kUpdateNotBegun);
    case UpdaterEnd::WorkFolderRefused: return Refused(text::kUnpackRefused);
    // The log shows how the download ended; nothing was installed.
    case UpdaterEnd::DownloadFailed: return {nullptr, nullptr, BoxIcon::None, true};
    // The user stopped the update: nothing is started, and the download file stays.
    case UpdaterEnd::Cancelled: return {};
    case UpdaterEnd::InstallNotStarted: return Refused(text::kUpdateNotBegun);
    case UpdaterEnd::NotSigned: return Refused(text::kSignatureRefused);
    case UpdaterEnd::NotNewer: return Refused(text::kOlderReleaseRefused);
    case UpdaterEnd::VersionUnreadable: return Refused(text::kVersionUnreadable);
    // It still runs: not started a second time.
    case UpdaterEnd::ProgramStillRunning: return {text::kProgramStillRunning, text::kRefusedCaption, BoxIcon::Warning, false};
    case UpdaterEnd::NotUnpacked: return Refused(text::kUnpackRefused);
    case UpdaterEnd::UnpackFolderNotOwn: return Refused(text::kUnpackRefused);
    case UpdaterEnd::NameRefused: return Refused(text::kNameRefused);
    case UpdaterEnd::CopyPutBack: return Refused(text::kCopyRefused);
    case UpdaterEnd::CopyNotPutBack: return Refused(text::kCopyNotPutBack);
    case UpdaterEnd::DidNotComeUpPutBack: return Refused(text::kUpdateDidNotStart);
    case UpdaterEnd::DidNotComeUpNotPutBack: return Refused(text::kCopyNotPutBack);
    // The new program runs already.
    case UpdaterEnd::Installed: return {};
    // Nothing could watch it come up: it is started as after any install.
    case UpdaterEnd::InstalledNotWatched: return {nullptr, nullptr, BoxIcon::None, true};
    case UpdaterEnd::NotFinal: return {text::kNotFinal, text::kRefusedCaption, BoxIcon::Warning, false};
    case UpdaterEnd::NotFinalNotWatched: return Refused(text::kNotFinalNotStarted);
  }
  return {};
}

}  // namespace ravkit::updater
