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
#include "install/Win32TreeFileSystem.h"
#include "platform/ProcessStart.h"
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

// The window goes on answering while a long copy runs on its thread.
void AnswerWindow(void*) { (void)install::ProcessPendingMessages(); }

// Started like the main program starts the Updater: window shown normally, not waited for,
// at most 1000 ms to become ready for input, result ignored. The path is quoted and also given
// as the application name, so a folder with spaces can never start another program.
void StartAgain(const std::string& path) {
  (void)platform::StartProgram(path, "\"" + path + "\"", kProgramReadyMs);
}

InstallOutcome RefuseInstall(const InstallRequest& request, const char* message) {
  ::MessageBoxA(nullptr, message, text::kRefusedCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  RestartProgram(request.updaterFolder, request.programName);
  return InstallOutcome::Refused;
}

enum class Verdict { Install, NotSigned, VersionUnreadable, NotNewer, Cancelled };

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
Verdict JudgeRelease(HANDLE archive, const std::optional<Sha256Digest>& archiveSha256,
                     const std::optional<std::vector<std::uint8_t>>& file, PublisherKeys keys) {
  if (!file) return Verdict::NotSigned;
  const auto statement = ParseReleaseStatement(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (!statement || !SignedByAcceptedKey(*statement, keys)) return Verdict::NotSigned;
  const auto digest = archiveSha256 ? archiveSha256 : Sha256OfOpenFile(archive);
  if (!digest) return Verdict::NotSigned;
  const std::string archiveHex = HexOf(digest->data(), digest->size());
  if (statement->sha256Hex != archiveHex) return Verdict::NotSigned;  // not the archive that was signed
  switch (JudgeStatement(*statement, archiveHex, kBuiltVersion)) {
    case StatementVerdict::Install: return Verdict::Install;
    case StatementVerdict::OtherArchive: return Verdict::NotSigned;
    case StatementVerdict::VersionUnreadable: return Verdict::VersionUnreadable;
    case StatementVerdict::NotNewer: return Verdict::NotNewer;
  }
  return Verdict::NotSigned;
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
  Verdict verdict = Verdict::NotSigned;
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

// Fetching the statement and hashing a large archive take a while: the window keeps answering
// (it shows "下载结束" meanwhile) while a helper thread does the work. The fetch has a deadline of
// its own, whatever the server does, and closing the window during it cancels the update.
Verdict JudgeReleaseKeepingWindowAlive(HANDLE archive, const std::optional<Sha256Digest>& archiveSha256,
                                       const std::string& archiveUrl) {
  const PublisherKeys keys = PublisherPublicKeys();
  if (keys.count == 0) return Verdict::NotSigned;  // a build without a publisher key installs nothing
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
    switch (install::WaitAnsweringWindow(&waitFor, 1, timeout)) {
      case install::WaitEnd::Signalled:
        return job->verdict;
      case install::WaitEnd::TimedOut:
        if (GiveUp(*job)) return Verdict::NotSigned;  // no statement in time
        continue;                                     // it is judging now: wait for it
      case install::WaitEnd::Closed:
        // The window was closed: the update is cancelled. A judging helper is let finish first, as
        // it reads the archive through the handle the caller closes next.
        if (!GiveUp(*job)) ::WaitForSingleObject(waitFor, INFINITE);
        return Verdict::Cancelled;
    }
  }
}

// The signal of this one install: an event made new under a name of the folder's and 16 random
// bytes, which only this Updater and the program it starts (handed the name in its environment)
// know. None when it cannot be made new.
KernelHandle MakeProgramUpSignal(const std::string& programFolder, std::string& name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    unsigned char random[16] = {};
    if (!RandomBytes(random, sizeof random)) return KernelHandle();
    name = install::ProgramUpEventName(programFolder) + "-" + HexOf(random, sizeof random);
    ::SetLastError(ERROR_SUCCESS);
    KernelHandle up(::CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
    if (up && ::GetLastError() != ERROR_ALREADY_EXISTS) return up;  // made new: set by nobody yet
  }
  return KernelHandle();
}

// Waits for the signal or the process's end. After kProgramUpWaitMs a program that is still
// starting (it has not yet come to wait for input: the loader, a virus checker scanning the new
// file at its first start, a slow machine) is given another slice, up to kProgramUpLongestMs in
// all, so that a good install is never undone for slowness alone. One that waits for input without
// having said it is up will not say it. True when the signal came.
bool SignalCame(HANDLE up, HANDLE process) {
  void* const handles[2] = {up, process};
  const DWORD begun = ::GetTickCount();
  unsigned long slice = kProgramUpWaitMs;
  for (;;) {
    unsigned long which = 1;
    install::WaitEnd end = install::WaitAnsweringWindow(handles, 2, slice, &which);
    if (end == install::WaitEnd::Closed) {
      // The window was closed meanwhile: the wait still decides, without it.
      const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, slice);
      end = result - WAIT_OBJECT_0 < 2 ? install::WaitEnd::Signalled : install::WaitEnd::TimedOut;
      which = result - WAIT_OBJECT_0;
    }
    if (end == install::WaitEnd::Signalled) return which == 0 || ::WaitForSingleObject(up, 0) == WAIT_OBJECT_0;
    const DWORD waited = ::GetTickCount() - begun;
    const bool stillStarting = ::WaitForInputIdle(process, 0) == WAIT_TIMEOUT;
    if (!stillStarting || waited >= kProgramUpLongestMs) return false;
    slice = std::min<unsigned long>(kStillStartingSliceMs, kProgramUpLongestMs - waited);
  }
}

// Starts the installed program and waits until it says that its window is up (the signal of this
// install, SignalCame), or it ends. A program that still runs then without a window is ended: its
// files are about to be put back. True when it came up, and also when its signal cannot be made
// (nothing could tell then, and the install stands as before there was one).
bool InstalledProgramCameUp(const std::string& updaterFolder, const std::string& programName) {
  std::string name;
  const KernelHandle up = MakeProgramUpSignal(install::DirectoryOf(updaterFolder), name);
  if (!up) {
    RestartProgram(updaterFolder, programName);
    return true;
  }
  const std::string path = install::ProgramToRestart(updaterFolder, programName);
  // Only the program started here gets the name; this process's copy goes right after the start.
  (void)::SetEnvironmentVariableA(install::kProgramUpVariable, name.c_str());
  KernelHandle process;
  const uint32_t error = platform::StartProgram(path, "\"" + path + "\"", 0, &process);
  (void)::SetEnvironmentVariableA(install::kProgramUpVariable, nullptr);
  if (error != 0) return false;
  if (SignalCame(up.Get(), process.Get())) return true;
  if (::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
    (void)::TerminateProcess(process.Get(), 1);
    (void)::WaitForSingleObject(process.Get(), 10000);
  }
  return false;
}

}  // namespace

void RestartProgram(const std::string& updaterFolder, const std::string& programName) {
  StartAgain(install::ProgramToRestart(updaterFolder, programName));
}

EarlierInstall RestoreInterruptedInstall(const std::string& updaterFolder) {
  // Not while the program mends the same folder; if it takes too long, the install's copy puts a
  // left backup back itself before it copies anything.
  install::InstallLock lock(install::DirectoryOf(updaterFolder));
  if (!lock.Take(10000)) return EarlierInstall::BeingMended;
  install::Win32TreeFileSystem files;
  return install::RestoreLeftBackup(files, install::InstallTarget(updaterFolder), install::BackupFolder(updaterFolder),
                           install::LastComponent(updaterFolder))
             ? EarlierInstall::Clear
             : EarlierInstall::NotPutBack;
}

InstallOutcome InstallUpdate(InstallRequest request) {
  const std::string& updaterFolder = request.updaterFolder;
  const std::string archive = install::DownloadFile(updaterFolder, request.task);
  const std::string unpack = install::UnpackFolder(updaterFolder);

  {
    // One handle from the first byte downloaded to the end of the unpacking, and no writer
    // meanwhile: what is unpacked is exactly what was hashed as it arrived and then checked.
    FileHandle file = std::move(request.archive);
    if (!file.Valid()) {
      file.Reset(::CreateFileA(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
      request.archiveSha256.reset();  // not the file that was hashed
    }
    const bool opened = file.Valid();

    // Nothing from the archive is unpacked before the publisher's statement has been checked.
    const Verdict verdict =
        opened ? JudgeReleaseKeepingWindowAlive(file, request.archiveSha256, request.archiveUrl) : Verdict::NotSigned;
    if (verdict == Verdict::Cancelled || install::QuitRequested()) {
      // Closed by the user before anything was placed: nothing is installed or started, and the
      // download file stays, as after any close.
      return InstallOutcome::Cancelled;
    }
    if (verdict != Verdict::Install) {
      file.Reset();
      (void)::DeleteFileA(archive.c_str());
      return RefuseInstall(request, verdict == Verdict::NotNewer            ? text::kOlderReleaseRefused
                             : verdict == Verdict::VersionUnreadable ? text::kVersionUnreadable
                                                                     : text::kSignatureRefused);
    }

    // A fresh unpack folder that is a folder of its own, not a link to somewhere else: files of an
    // earlier update are never copied again, and nothing is written through a junction.
    // The Updater's folder and its work folder are checked too: a link there leads every folder
    // below it elsewhere.
    (void)::CreateDirectoryA(unpack.c_str(), nullptr);
    const bool ownFolder = install::IsOwnFolder(updaterFolder) &&
                           install::IsOwnFolder(install::DirectoryOf(archive)) && install::IsOwnFolder(unpack);
    const bool emptied = ownFolder && install::EmptyFolder(unpack);
    const auto maxDownload = static_cast<std::uint64_t>(DefaultTransferSettings().maxBytes);
    if (!emptied || !ExtractZipArchive(file, unpack, maxDownload)) {
      if (ownFolder) (void)install::EmptyFolder(unpack);
      file.Reset();
      (void)::DeleteFileA(archive.c_str());
      return RefuseInstall(request, text::kUnpackRefused);
    }
  }

  // No file is placed while the program still runs (the one that started the Updater ends right
  // after it), nor while the program mends an earlier install or another Updater installs.
  const std::string program = install::ProgramToRestart(updaterFolder, request.programName);
  if (ProgramRuns(program) && request.appendLog) {
    request.appendLog(request.logContext, text::kLogWaitingPrefix + request.programName + text::kLogWaitingSuffix);
  }
  install::InstallLock lock(install::DirectoryOf(updaterFolder));
  const bool programEnded = WaitForProgramToEnd(program, kProgramEndWaitMs);
  const bool lockTaken = programEnded && lock.Take(kInstallLockWaitMs);
  if (install::QuitRequested()) {
    // Closed by the user during either wait, which the close ends at once: nothing is placed.
    (void)install::EmptyFolder(unpack);
    return InstallOutcome::Cancelled;
  }
  if (!lockTaken) {
    (void)install::EmptyFolder(unpack);
    (void)::DeleteFileA(archive.c_str());
    ::MessageBoxA(nullptr, text::kProgramStillRunning, text::kRefusedCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
    return InstallOutcome::ProgramRunning;  // it is not started a second time
  }

  // The waits above could last a minute: the unpacked files are taken only from the folder they
  // were unpacked into, never from one put in its place since (CopyTree refuses a source that is a
  // link, and the backup's folders are checked as the copy meets them).
  if (!install::IsOwnFolder(unpack)) {
    lock.Release();
    return RefuseInstall(request, text::kUnpackRefused);
  }
  // All or nothing: if any file of the program folder cannot be replaced (in use, a full disk),
  // every file already replaced is put back and the program restarts as it was. Nothing goes into
  // the Updater's own folder, which sits inside the program folder.
  install::Win32TreeFileSystem files;
  // The unpacked files are moved into place, not written a second time: the unpack folder is
  // emptied before every install anyway.
  // The backup is kept until the installed program has come up: one that does not is undone.
  const std::string ownFolder(install::LastComponent(updaterFolder));
  const install::CopyOutcome outcome =
      install::CopyTree(files, unpack, install::InstallTarget(updaterFolder), install::BackupFolder(updaterFolder),
                        {install::SourceFiles::Moved, ownFolder, true, AnswerWindow});
  (void)::DeleteFileA(archive.c_str());  // silent by design (docs/behaviour.md: errors)
  if (outcome != install::CopyOutcome::Copied) {
    (void)install::EmptyFolder(unpack);
    // Let go before the box and the restart: a backup that could not be put back whole is mended
    // by the program at its start, which it may do only while nobody holds the lock. Held on, the
    // program restarted below would skip it, although the box says it is done at every start.
    lock.Release();
    return RefuseInstall(request, outcome == install::CopyOutcome::Refused  ? text::kNameRefused
                           : outcome == install::CopyOutcome::PutBack ? text::kCopyRefused
                                                             : text::kCopyNotPutBack);
  }
  if (InstalledProgramCameUp(updaterFolder, request.programName)) {
    // Final now: the journal goes, then the backup. A power cut before that leaves a journal, and
    // the next start puts the old files back, the last version that came up.
    // Ten tries over about five seconds: a virus checker or an indexer that reads the journal as it
    // changed lets go of it within that.
    const install::FinishRetry retry{10, [](void*) { ::Sleep(500); }, nullptr};
    if (!install::FinishCopy(files, install::BackupFolder(updaterFolder), retry)) {
      // Neither renamed nor marked (the backup folder cannot be written): the next start of the
      // program puts the old files back, the last version known to come up with its backup whole.
      return InstallOutcome::NotFinal;
    }
    return InstallOutcome::Installed;
  }
  // The last version that worked is never lost: it is put back and started, and the box says so.
  const bool putBack = install::RestoreLeftBackup(files, install::InstallTarget(updaterFolder),
                                                  install::BackupFolder(updaterFolder), ownFolder);
  lock.Release();
  ::MessageBoxA(nullptr, putBack ? text::kUpdateDidNotStart : text::kCopyNotPutBack, text::kRefusedCaption,
                MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  RestartProgram(updaterFolder, request.programName);
  return InstallOutcome::Refused;
}

}  // namespace ravkit::updater
