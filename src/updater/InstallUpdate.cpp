#include "updater/InstallUpdate.h"

#include <windows.h>

#include "platform/Win32Handles.h"
#include "updater/CopyTree.h"
#include "updater/PublisherKey.h"
#include "updater/SignatureCheck.h"
#include "updater/TransferEngine.h"
#include "updater/UpdaterPaths.h"
#include "updater/UpdaterTexts.h"
#include "updater/Win32TreeFileSystem.h"
#include "updater/ZipExtract.h"

namespace ravkit::updater {
namespace {

constexpr std::size_t kMaxSignatureBytes = 1024;

// Started like the main program starts the Updater: window shown normally, not waited for,
// at most 1000 ms to become ready for input, result ignored. The path is quoted and also given
// as the application name, so a folder with spaces can never start another program.
void RestartProgram(const std::string& path) {
  std::string commandLine = "\"" + path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (::CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
    KernelHandle processHandle(process.hProcess);
    KernelHandle threadHandle(process.hThread);
    ::WaitForInputIdle(process.hProcess, 1000);
  }
}

[[noreturn]] void RefuseInstall(const InstallRequest& request, const char* message) {
  ::MessageBoxA(nullptr, message, text::kRefusedCaption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
  RestartProgram(ProgramToRestart(request.updaterFolder, request.programName));
  ::ExitProcess(0);
}

bool SignatureMatches(const std::string& archive, const std::string& archiveUrl) {
  const std::string key = PublisherPublicKeyPem();
  if (key.empty()) return false;  // a build without a publisher key installs nothing
  const auto signature = FetchSmallFile(archiveUrl + ".sig", kMaxSignatureBytes);
  return signature && ArchiveSignatureValid(archive, *signature, key);
}

struct SignatureJob {
  std::string archive;
  std::string archiveUrl;
  bool matches = false;
};

DWORD WINAPI SignatureThread(void* parameter) {
  auto* job = static_cast<SignatureJob*>(parameter);
  job->matches = SignatureMatches(job->archive, job->archiveUrl);
  return 0;
}

// Fetching the signature and hashing a large archive take a while: the window keeps answering
// (it shows "下载结束" meanwhile) while a helper thread does the work.
bool SignatureMatchesKeepingWindowAlive(const std::string& archive, const std::string& archiveUrl) {
  SignatureJob job{archive, archiveUrl};
  KernelHandle thread(::CreateThread(nullptr, 0, SignatureThread, &job, 0, nullptr));
  if (!thread) return SignatureMatches(archive, archiveUrl);
  HANDLE waitFor = thread.Get();
  while (::MsgWaitForMultipleObjects(1, &waitFor, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    if (!ProcessPendingMessages()) {
      ::WaitForSingleObject(waitFor, INFINITE);
      break;
    }
  }
  return job.matches;
}

}  // namespace

void InstallUpdate(const InstallRequest& request) {
  const std::string& d = request.updaterFolder;
  const std::string archive = DownloadFile(d, request.task);
  const std::string unpack = UnpackFolder(d);

  // Nothing from the archive is unpacked before the publisher's signature has been checked.
  if (!SignatureMatchesKeepingWindowAlive(archive, request.archiveUrl)) {
    (void)::DeleteFileA(archive.c_str());
    RefuseInstall(request, text::kSignatureRefused);
  }

  // A fresh unpack folder: files of an earlier update are never copied again.
  (void)::CreateDirectoryA(unpack.c_str(), nullptr);
  const bool emptied = EmptyFolder(unpack);
  if (!emptied || !ExtractZipArchive(archive, unpack)) {
    (void)EmptyFolder(unpack);
    (void)::DeleteFileA(archive.c_str());
    RefuseInstall(request, text::kUnpackRefused);
  }

  Win32TreeFileSystem files;
  CopyTree(files, unpack, InstallTarget(d));
  (void)::DeleteFileA(archive.c_str());  // failures are silent by design
  RestartProgram(ProgramToRestart(d, request.programName));
  ::ExitProcess(0);
}

}  // namespace ravkit::updater
