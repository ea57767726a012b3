// The transfer engine: downloads one URL (HTTP or HTTPS: the only addresses taken, common/DownloadAddress.h) into a file on a worker thread of its
// own and reports on it through notices carrying the task's handle. A transfer ends with kNoticeEnded
// only when the whole body arrived with a success status; every other end is kNoticeThreadFailed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Win32Handles.h"
#include "updater/SignatureCheck.h"
#include "updater/TransferNotices.h"

namespace ravkit::updater {

struct Transfer;
using TransferHandle = Transfer*;

// Called on the transfer's thread for every notice, with the settings' noticeContext; a return of 0
// to a data notice stops it.
using NoticeRoutine = int (*)(void* context, NoticeCode code, TransferHandle handle);

// The engine's numeric tuning, in the order the Updater hands it over.
// The numbers the Updater has always handed its engine (4096, 5, 5000, 5001, 10000, 1000, 20480),
// kept as they are; what each means is this engine's own reading of them.
struct TransferTuning {
  int minimumBlockBytes = 4096;
  int attempts = 5;              // tries of one download, resumed where the previous one stopped
  int connectTimeoutMs = 5000;
  int sendTimeoutMs = 5001;      // one more than the connect time-out: the number handed over, as is
  int receiveTimeoutMs = 10000;
  int noticeIntervalMs = 1000;   // data notices at most this often: bytes since the last reading are per second
  int readBlockBytes = 20480;
};

struct TransferSettings {
  std::string url;        // GBK, as the command line's item 2 was read (updater/CommandLineItems.h)
  std::wstring filePath;
  std::string title;      // GBK
  NoticeRoutine notice = nullptr;
  void* noticeContext = nullptr;
  TransferTuning tuning;
  // The largest download taken: a longer announced length is refused before a byte is written,
  // and a body that grows past it is stopped and its file deleted. Both end as kNoticeThreadFailed.
  std::int64_t maxBytes = std::int64_t{512} << 20;
};

// What a complete download leaves: its file, open for reading and writing with only readers let in
// besides, and the SHA-256 of all it holds (none when the system could not make one).
struct DownloadedArchive {
  FileHandle file;
  std::optional<Sha256Digest> sha256;
};

struct TransferSnapshot {
  std::int64_t totalBytes = -1;     // -1: the server did not say
  std::int64_t receivedBytes = -1;
};

// The engine's default settings, to be filled in per task.
TransferSettings DefaultTransferSettings();

// A new transfer handle; it lives until the process ends.
TransferHandle CreateTransfer();
// Starts the download on a worker thread; false if the thread could not be started.
bool StartTransfer(TransferHandle handle, const TransferSettings& settings);
TransferSnapshot SnapshotTransfer(TransferHandle handle);
// Bytes received since the previous call; each call resets the count.
std::int64_t TakeBytesSinceLastReading(TransferHandle handle);
// The archive of a download that ended with kNoticeEnded, once; afterwards an empty one.
DownloadedArchive TakeDownloadedArchive(TransferHandle handle);
// Asks the transfer to stop; it sends no further notices.
void StopTransfer(TransferHandle handle);

// A small file fetched whole on the calling thread (a signature): none on any failure, a status
// other than 200, or more than maxBytes. The address is GBK, as the download's.
std::optional<std::vector<std::uint8_t>> FetchSmallFile(const std::string& url, std::size_t maxBytes);

}  // namespace ravkit::updater
