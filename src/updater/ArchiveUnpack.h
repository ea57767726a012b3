// How an archive is unpacked, with minizip's unzip reader, whatever holds its bytes and wherever its
// entries go: the Updater reads the downloaded file through the handle it checked and writes into
// its unpack folder (updater/ZipExtract.h); tests and the fuzzer read memory and write into memory.
// Entries whose names could reach outside the folder are never written: such an archive, like one
// that cannot be opened or read to its end with matching checksums, fails as a whole. So does one
// that asks too much of the disk (updater/ZipLimits.h): that is decided before anything is
// written. Portable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/GbkDecoder.h"

namespace ravkit::updater {

// The archive's bytes, read at any offset.
class ArchiveBytes {
 public:
  virtual ~ArchiveBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to size bytes from offset; how many were read (0 at the end or on an error).
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) = 0;
};

// The folder the entries are written into; every path is relative to it, wide, components joined
// by "\". An entry's name is read as UTF-8 where the archive marks it so, and otherwise as GBK,
// with the folder's WideFromGbk (install/ZipEntryPath.h: ZipEntryName): never in the system's code
// page, and never guessed.
class UnpackFolder : public install::GbkDecoder {
 public:
  virtual ~UnpackFolder() = default;
  // Whether every component of relative that already exists is there under the very name given
  // (not reached through another name, such as an 8.3 short name of an earlier entry).
  virtual bool NamedAsWritten(const std::wstring& relative) = 0;
  // Creates the folder and every folder above it that is missing.
  virtual bool CreateFolders(const std::wstring& relative) = 0;
  // One file: opened (replacing what the archive wrote there before), written in parts, then
  // closed; Finish puts it on the disk and says whether all of it was written.
  virtual bool Begin(const std::wstring& relative) = 0;
  virtual bool Write(const char* data, std::size_t size) = 0;
  virtual bool Finish() = 0;
};

// True only when every entry was written completely. maxDownloadBytes is the largest download the
// Updater takes; the archive's entries may declare a few times that in all.
bool UnpackArchive(ArchiveBytes& archive, UnpackFolder& folder, std::uint64_t maxDownloadBytes);

// An archive held in memory.
class ArchiveInMemory final : public ArchiveBytes {
 public:
  ArchiveInMemory(const void* data, std::size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t size) override;

 private:
  const unsigned char* data_;
  std::size_t size_;
};

}  // namespace ravkit::updater
