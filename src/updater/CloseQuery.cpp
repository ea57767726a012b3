#include "updater/CloseQuery.h"

#include "updater/TransferNotices.h"

namespace ravkit::updater {

WindowStage AfterNotice(WindowStage stage, int code) {
  if (stage != WindowStage::Downloading) return stage;
  if (code == kNoticeEnded) return WindowStage::Installing;
  if (code == kNoticeThreadFailed) return WindowStage::DownloadFailed;
  return stage;
}

CloseDecision DecideClose(WindowStage stage) {
  return stage == WindowStage::Downloading ? CloseDecision::AskUser : CloseDecision::Allow;
}

std::optional<UpdaterEnd> EndOfClose(WindowStage stage) {
  switch (stage) {
    // Nothing was fetched, or the user stopped the download: nothing is started.
    case WindowStage::NotStarted:
    case WindowStage::Downloading: return UpdaterEnd::Cancelled;
    // The download had ended already; the program that started the Updater is started again.
    case WindowStage::DownloadFailed: return UpdaterEnd::DownloadFailed;
    // A running install is cancelled by the close, and its steps say how it ended.
    case WindowStage::Installing:
    case WindowStage::Ended: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace ravkit::updater
