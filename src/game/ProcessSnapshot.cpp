#include "game/ProcessSnapshot.h"

#include <cstring>

#include "base/Texts.h"
#include "common/Gbk.h"

namespace ravkit::game {

namespace {

std::string_view EntryName(const ProcessEntry& entry, std::size_t limit) {
  const std::size_t cap = limit < sizeof entry.exeFile ? limit : sizeof entry.exeFile;
  const void* nul = std::memchr(entry.exeFile, 0, cap);
  const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - entry.exeFile : cap;
  return {entry.exeFile, length};
}

unsigned char FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

}  // namespace

std::vector<ProcessRecord> CollectProcessList(ProcessSnapshot& snapshot) {
  std::vector<ProcessRecord> list;
  ProcessEntry entry;
  for (bool more = snapshot.First(entry); more && list.size() < kProcessListCapacity; more = snapshot.Next(entry)) {
    ProcessRecord record;
    record.processId = entry.processId;
    record.exeName = std::string(EntryName(entry, sizeof entry.exeFile));
    list.push_back(std::move(record));
  }
  return list;
}

bool AnyProcessNamed(ProcessSnapshot& snapshot, std::string_view name, bool caseSensitive) {
  ProcessEntry entry;
  for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
    if (ProcessNamesEqual(EntryName(entry, 256), name, caseSensitive)) return true;
  }
  return false;
}

bool ProcessNamesEqual(std::string_view a, std::string_view b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  if (caseSensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (gbk::CharLength(a, i) == 2) {
      // A double-byte character: both bytes must match as they are.
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(ca) != FoldAscii(cb)) return false;
  }
  return true;
}

const ProcessRecord* FindGameRecord(const std::vector<ProcessRecord>& list) {
  for (const ProcessRecord& record : list) {
    if (record.exeName == text::kGameExe) return &record;
  }
  return nullptr;
}

}  // namespace ravkit::game
