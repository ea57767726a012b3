#include "updater/InstallUpdate.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "install/CopyTree.h"
#include "install/FileNameRules.h"
#include "install/InstallLock.h"
#include "install/InstallPaths.h"
#include "install/LeftInstall.h"
#include "install/Win32TreeFileSystem.h"
#include "platform/ProcessStart.h"
#include "platform/WideText.h"
#include "platform/Win32Handles.h"
#include "updater/ProgramWatch.h"
#include "updater/PublisherKey.h"
#include "updater/ReleaseStatement.h"
#include "updater/SignatureCheck.h"
#include "updater/TransferEngine.h"
#include "updater/UpdaterTexts.h"
#include "updater/ZipExtract.h"

namespace ravkit::updater {
namespace {

// A release statement is four short lines; anything longer is no statement.
constexpr std::size_t kMaxStatementBytes = 1024;
// The restarted program takes input within this, or is left to it.
constexpr uint32_t kProgramReadyMs = 1000;
// The program that started the Updater ends right after it (within about a second); a program
// that still runs after this long is not ending.
constexpr unsigned long kProgramEndWaitMs = 60000;
// The program's start-up mending holds the install lock only while it puts a backup back.
constexpr unsigned long kInstallLockWaitMs = 60000;
// The installed program shows its window within this, or the install is undone; a program still
// busy starting then gets more time in slices of kStillStartingSliceMs, up to kProgramUpLongestMs
// in all (docs/update-path.md).
constexpr unsigned long kProgramUpWaitMs = 30000;
constexpr unsigned long kStillStartingSliceMs = 5000;
constexpr unsigned long kProgramUpLongestMs = 120000;
// The whole fetch of the release statement, however slowly a server sends it.
constexpr DWORD kStatementDeadlineMs = 20000;

// The version of the program this Updater was built with: releases not newer are refused.
#ifndef RAVKIT_PROGRAM_VERSION
#error "RAVKIT_PROGRAM_VERSION comes from the build (cmake/Settings.cmake)"
#endif
constexpr double kBuiltVersion = RAVKIT_PROGRAM_VERSION;

// Started like the main program starts the Updater: window shown normally, not waited for,
// at most 1000 ms to become ready for input, result ignored. The path is quoted and also given
// as the application name, so a folder with spaces can never start another program.
void StartAgain(const std::wstring& path) { (void)platform::StartProgramFile(path, kProgramReadyMs); }

// Whether one of the keys this build accepts signed the statement: the current key, or the next one
// that releases move to when the current key must go.
bool SignedByAcceptedKey(const ReleaseStatement& statement, PublisherKeys keys) {
  for (std::size_t i = 0; i < keys.count; ++i) {
    if (PublisherSigned(statement.signedPart, statement.signatureDer, keys.pems[i])) return true;
  }
  return false;
}

// The release statement at the archive's address + ".sig": the publisher's signature over it must
// hold, the archive must be the one it names (its SHA-256), and the release must be newer than the
// program this Updater belongs to.
StatementCheck JudgeRelease(HANDLE archive, const std::optional<Sha256Digest>& archiveSha256,
                     const std::optional<std::vector<std::uint8_t>>& file, PublisherKeys keys) {
  if (!file) return StatementCheck::NotSigned;
  const auto statement = ParseReleaseStatement(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!statement || !SignedByAcceptedKey(*statement, keys)) return StatementCheck::NotSigned;
  const auto digest = archiveSha256 ? archiveSha256 : Sha256OfOpenFile(archive);
  if (!digest) return StatementCheck::NotSigned;
  const std::string archiveHex = HexOf(digest->data(), digest->size());
  if (statement->sha256Hex != archiveHex) return StatementCheck::NotSigned;  // not the archive that was signed
  switch (JudgeStatement(*statement, archiveHex, kBuiltVersion)) {
    case StatementVerdict::Install: return StatementCheck::Install;
    case StatementVerdict::OtherArchive: return StatementCheck::NotSigned;
    case StatementVerdict::VersionUnreadable: return StatementCheck::VersionUnreadable;
    case StatementVerdict::NotNewer: return StatementCheck::NotNewer;
  }
  return StatementCheck::NotSigned;
}

// The statement's fetch and the archive's check run on a helper thread. While it fetches, the
// window may give up on it (the deadline passed, or the window was closed): from then on the
// helper touches nothing of the window's, not even the archive's handle. Once it judges, it is
// waited for.
enum Stage : int { kFetching, kJudging, kAbandoned };

struct ReleaseJob {
  HANDLE archive;
  std::optional<Sha256Digest> archiveSha256;
  std::string archiveUrl;
  PublisherKeys keys{};  // the build's own, never freed
  std::atomic<int> stage{kFetching};
  StatementCheck verdict = StatementCheck::NotSigned;
};

DWORD WINAPI ReleaseThread(void* parameter) {
  // The job is shared with the window's side, which may have stopped waiting for it.
  const std::shared_ptr<ReleaseJob> job = *static_cast<std::shared_ptr<ReleaseJob>*>(parameter);
  delete static_cast<std::shared_ptr<ReleaseJob>*>(parameter);
  const auto file = FetchSmallFile(job->archiveUrl + ".sig", kMaxStatementBytes);
  int fetching = kFetching;
  if (!job->stage.compare_exchange_strong(fetching, kJudging)) return 0;  // given up on
  job->verdict = JudgeRelease(job->archive, job->archiveSha256, file, job->keys);
  return 0;
}

bool GiveUp(ReleaseJob& job) {
  int fetching = kFetching;
  return job.stage.compare_exchange_strong(fetching, kAbandoned);
}

// The fetch of the statement has a deadline of its own, whatever the server does: a helper thread
// fetches and judges while this one waits for it, at most until the deadline while it fetches.
// A raised cancel (the window was closed) during it cancels the update.
StatementCheck JudgeReleaseInTime(HANDLE archive, const std::optional<Sha256Digest>& archiveSha256,
                                  const std::string& archiveUrl, HANDLE cancel) {
  const PublisherKeys keys = PublisherPublicKeys();
  if (keys.count == 0) return StatementCheck::NotSigned;  // a build without a publisher key installs nothing
  // Not make_shared: without type information it links a type comparison of the runtime.
  std::shared_ptr<ReleaseJob> job(new ReleaseJob);
  job->archive = archive;
  job->archiveSha256 = archiveSha256;
  job->archiveUrl = archiveUrl;
  job->keys = keys;
  auto* handedOver = new std::shared_ptr<ReleaseJob>(job);
  KernelHandle thread(::CreateThread(nullptr, 0, ReleaseThread, handedOver, 0, nullptr));
  if (!thread) {
    delete handedOver;
    return JudgeRelease(archive, archiveSha256, FetchSmallFile(archiveUrl + ".sig", kMaxStatementBytes), keys);
  }
  HANDLE waitFor = thread.Get();
  const DWORD start = ::GetTickCount();
  for (;;) {
    DWORD timeout = INFINITE;
    if (job->stage.load() == kFetching) {
      const DWORD waited = ::GetTickCount() - start;
      timeout = waited >= kStatementDeadlineMs ? 0 : kStatementDeadlineMs - waited;
    }
    switch (install::WaitOrCancel(&waitFor, 1, timeout, cancel)) {
      case install::WaitEnd::Signalled:
        return job->verdict;
      case install::WaitEnd::TimedOut:
        if (GiveUp(*job)) return StatementCheck::NotSigned;  // no statement in time
        continue;                                     // it is judging now: wait for it
      case install::WaitEnd::Cancelled:
        // The window was closed: the update is cancelled. A judging helper is let finish first, as
        // it reads the archive through the handle the caller closes next.
        if (!GiveUp(*job)) ::WaitForSingleObject(waitFor, INFINITE);
        return StatementCheck::Cancelled;
    }
  }
}

// The signal of this one install: an event made new under a name of the folder's and 16 random
// bytes, which only this Updater and the program it starts (handed the name in its environment)
// know. None when it cannot be made new. The name is ASCII (a prefix and hex digits): its wide
// form is its bytes widened.
KernelHandle MakeProgramUpSignal(const std::wstring& programFolder, std::wstring& name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    unsigned char random[16] = {};
    if (!RandomBytes(random, sizeof random)) return KernelHandle();
    const std::string ascii = install::ProgramUpEventName(programFolder) + "-" + HexOf(random, sizeof random);
    name.assign(ascii.begin(), ascii.end());
    ::SetLastError(ERROR_SUCCESS);
    KernelHandle up(::CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
    if (up && ::GetLastError() != ERROR_ALREADY_EXISTS) return up;  // made new: set by nobody yet
  }
  return KernelHandle();
}

// Waits for the signal or the process's end. After kProgramUpWaitMs a program that is still
// starting (it has not yet come to wait for input: the loader, a virus checker scanning the new
// file at its first start, a slow machine) is given another slice, up to kProgramUpLongestMs in
// all, so that a good install is never undone for slowness alone. One that waits for input without
// having said it is up will not say it. A cancel changes nothing here: the program has started, and
// only its signal decides whether the install stands. True when the signal came.
bool SignalCame(HANDLE up, HANDLE process) {
  void* const handles[2] = {up, process};
  const DWORD begun = ::GetTickCount();
  unsigned long slice = kProgramUpWaitMs;
  for (;;) {
    unsigned long which = 1;
    if (install::WaitOrCancel(handles, 2, slice, nullptr, &which) == install::WaitEnd::Signalled) {
      return which == 0 || ::WaitForSingleObject(up, 0) == WAIT_OBJECT_0;
    }
    const DWORD waited = ::GetTickCount() - begun;
    const bool stillStarting = ::WaitForInputIdle(process, 0) == WAIT_TIMEOUT;
    if (!stillStarting || waited >= kProgramUpLongestMs) return false;
    slice = std::min<unsigned long>(kStillStartingSliceMs, kProgramUpLongestMs - waited);
  }
}

// Starts the installed program and waits until it says that its window is up (the signal of this
// install, SignalCame), or it ends. A program that still runs then without a window is ended: its
// files are about to be put back. When its signal cannot be made, nothing could tell: it is not
// started here, the install stands as before there was one, and the Updater's end starts it as
// after any install.
NewProgram StartInstalledProgram(const std::wstring& updaterFolder, const std::wstring& programName) {
  if (!install::UpdaterFolderInProgramFolder(updaterFolder)) return NewProgram::DidNotComeUp;
  std::wstring name;
  const KernelHandle up = MakeProgramUpSignal(install::DirectoryOf(updaterFolder), name);
  if (!up) return NewProgram::NotWatched;
  const std::wstring path = install::ProgramToRestart(updaterFolder, programName);
  // Only the program started here gets the name; this process's copy goes right after the start.
  (void)::SetEnvironmentVariableW(install::kProgramUpVariable, name.c_str());
  KernelHandle process;
  const uint32_t error = platform::StartProgramFile(path, 0, &process);
  (void)::SetEnvironmentVariableW(install::kProgramUpVariable, nullptr);
  if (error != 0) return NewProgram::DidNotComeUp;
  if (SignalCame(up.Get(), process.Get())) return NewProgram::CameUp;
  if (::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
    (void)::TerminateProcess(process.Get(), 1);
    (void)::WaitForSingleObject(process.Get(), 10000);
  }
  return NewProgram::DidNotComeUp;
}

// The steps of the install as this Updater does them (updater/InstallJob.h gives their order).
class InstallOnDisk final : public InstallSteps {
 public:
  explicit InstallOnDisk(InstallRequest& request)
      : request_(request),
        updaterFolder_(request.updaterFolder),
        archive_(install::DownloadFile(updaterFolder_, request.task)),
        unpack_(install::UnpackFolder(updaterFolder_)),
        ownFolder_(install::LastComponent(updaterFolder_)),
        file_(std::move(request.archive)),
        lock_(install::DirectoryOf(updaterFolder_)) {
    // Every change the install makes stays in the program folder and goes through no link, as
    // checked right before it is made.
    files_.ConfineTo(install::DirectoryOf(updaterFolder_));
  }

  // One handle from the first byte downloaded to the end of the unpacking (through the waits for
  // the program and the lock), and no writer meanwhile: what is unpacked is exactly what was
  // hashed as it arrived and then checked.
  StatementCheck CheckStatement() override {
    if (!file_.Valid()) {
      file_.Reset(::CreateFileW(archive_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
      request_.archiveSha256.reset();  // not the file that was hashed
    }
    if (!file_.Valid()) return StatementCheck::NotSigned;
    return JudgeReleaseInTime(file_, request_.archiveSha256, request_.archiveUrl, request_.cancel);
  }

  // A fresh unpack folder that is a folder of its own, not a link to somewhere else: files of an
  // earlier update are never copied again, and nothing is written through a junction. The
  // Updater's folder and its work folder are checked too: a link there leads every folder below it
  // elsewhere. The Updater's folder and the unpack folder are held from their check to the end of
  // the install, so neither can be renamed away and a link put in its place while the archive is
  // extracted into it or its files are placed.
  bool Unpack() override {
    (void)::CreateDirectoryW(unpack_.c_str(), nullptr);
    updaterHeld_.emplace(updaterFolder_);
    unpackHeld_.emplace(unpack_);
    unpackOwn_ = updaterHeld_->Own() && install::IsOwnFolder(install::DirectoryOf(archive_)) && unpackHeld_->Own();
    const auto maxDownload = static_cast<std::uint64_t>(DefaultTransferSettings().maxBytes);
    const bool unpacked = unpackOwn_ && install::EmptyFolder(unpack_) && ExtractZipArchive(file_, unpack_, maxDownload);
    file_.Reset();  // the download is not read again
    return unpacked;
  }

  void EmptyUnpackFolder() override {
    if (unpackOwn_) (void)install::EmptyFolder(unpack_);
  }

  void RemoveArchive() override {
    file_.Reset();
    (void)::DeleteFileW(archive_.c_str());  // silent by design (docs/behaviour.md: errors)
  }

  bool WaitForProgramAndLock() override {
    const std::wstring program = install::ProgramToRestart(updaterFolder_, request_.programName);
    if (ProgramRuns(program) && request_.appendLog) {
      request_.appendLog(request_.logContext, platform::WideFromGbk(text::kLogWaitingPrefix) + request_.programName +
                                                  platform::WideFromGbk(text::kLogWaitingSuffix));
    }
    return WaitForProgramToEnd(program, kProgramEndWaitMs, request_.cancel) &&
           lock_.Take(kInstallLockWaitMs, request_.cancel);
  }

  void ReleaseLock() override { lock_.Release(); }
  bool Cancelled() override {
    return request_.cancel != nullptr && ::WaitForSingleObject(request_.cancel, 0) == WAIT_OBJECT_0;
  }

  // CopyTree refuses a source that is a link, and the backup's folders are checked as the copy
  // meets them.
  bool UnpackFolderStillOwn() override { return unpackHeld_ && unpackHeld_->Own() && install::IsOwnFolder(unpack_); }

  // Nothing goes into the Updater's own folder, which sits inside the program folder. The unpacked
  // files are moved into place, not written a second time: the unpack folder is emptied before
  // every install anyway. The backup is kept until the installed program has come up.
  install::CopyOutcome Place() override {
    return install::CopyTree(files_, unpack_, install::InstallTarget(updaterFolder_),
                             install::BackupFolder(updaterFolder_),
                             {install::SourceFiles::Moved, ownFolder_, true});
  }

  NewProgram StartNewProgram() override { return StartInstalledProgram(updaterFolder_, request_.programName); }

  // The journal goes by one rename of the backup, or the backup is marked final. A power cut before
  // that leaves a journal, and the next start puts the old files back, the last version that came
  // up. Ten tries over about five seconds: a virus checker or an indexer that reads the journal as
  // it changed lets go of it within that.
  bool MakeFinal() override {
    const install::FinishRetry retry{10, [](void*) { ::Sleep(500); }, nullptr};
    return install::FinishCopy(files_, install::BackupFolder(updaterFolder_), retry);
  }

  bool PutBack() override {
    return install::RestoreLeftBackup(files_, install::InstallTarget(updaterFolder_),
                                      install::BackupFolder(updaterFolder_), ownFolder_);
  }

 private:
  InstallRequest& request_;
  const std::wstring updaterFolder_;
  const std::wstring archive_;
  const std::wstring unpack_;
  const std::wstring ownFolder_;
  FileHandle file_;
  install::InstallLock lock_;
  install::Win32TreeFileSystem files_;
  std::optional<install::HeldFolder> updaterHeld_;
  std::optional<install::HeldFolder> unpackHeld_;
  bool unpackOwn_ = false;
};

}  // namespace

void RestartProgram(const std::wstring& updaterFolder, const std::wstring& programName) {
  if (!install::UpdaterFolderInProgramFolder(updaterFolder)) return;  // no program folder above it
  StartAgain(install::ProgramToRestart(updaterFolder, programName));
}

EarlierInstall RestoreInterruptedInstall(const std::wstring& updaterFolder) {
  // Not while the program mends the same folder; if it takes too long, the install's copy puts a
  // left backup back itself before it copies anything. A backup whose work folders are not its own
  // is not put back: nothing is installed over it.
  install::MendOptions options;
  options.lockWaitMs = 10000;
  switch (install::MendLeftInstall(updaterFolder, options).state) {
    case install::LeftInstall::Clear: return EarlierInstall::Clear;
    case install::LeftInstall::BeingMended: return EarlierInstall::BeingMended;
    case install::LeftInstall::FolderNotOwn:
    case install::LeftInstall::NotPutBack: break;
  }
  return EarlierInstall::NotPutBack;
}

UpdaterEnd InstallOnDiskInOrder(InstallRequest& request) {
  InstallOnDisk steps(request);
  return RunInstall(steps);  // the lock is let go and the archive closed as the steps go
}

void ConcludeUpdate(UpdaterEnd end, const std::wstring& updaterFolder, const std::wstring& programName) {
  const EndShown shown = ShownAtEnd(end);
  if (shown.text) {
    UINT icon = 0;
    switch (shown.icon) {
      case BoxIcon::None: break;
      case BoxIcon::Stop: icon = MB_ICONSTOP; break;
      case BoxIcon::Warning: icon = MB_ICONWARNING; break;
    }
    ::MessageBoxW(nullptr, platform::WideText(shown.text), platform::WideText(shown.caption),
                  MB_OK | icon | MB_TASKMODAL);
  }
  // Started only from a folder read whole: a path cut short would name another folder's program.
  if (shown.startProgram && !updaterFolder.empty()) RestartProgram(updaterFolder, programName);
}

}  // namespace ravkit::updater
