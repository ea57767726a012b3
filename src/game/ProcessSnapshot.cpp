/*
 * Turns a process snapshot into a bounded list or a yes-or-no answer about one name. Both walks
 * reuse a single entry, which each step of the snapshot overwrites, so the list copies names out
 * while the by-name check only views them.
 */
#include "game/ProcessSnapshot.h"


#include "base/Texts.h"

namespace ravkit::game {

namespace {

constexpr std::size_t kNameCapacity = sizeof(ProcessEntry::exeFile) / sizeof(wchar_t);

// The view points into the entry and holds only until the next one is read. The cap ends the scan
// even when the array has no NUL.
std::wstring_view EntryName(const ProcessEntry& entry, std::size_t limit) {
  const std::size_t cap = limit < kNameCapacity ? limit : kNameCapacity;
  std::size_t length = 0;
  while (length < cap && entry.exeFile[length] != L'\0') ++length;
  return {entry.exeFile, length};
}

wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

}  // namespace

std::vector<ProcessRecord> CollectProcessList(ProcessSnapshot& snapshot) {
  std::vector<ProcessRecord> list;
  ProcessEntry entry;
  // The size is tested after Next, so a full list drops the entry just read.
  for (bool more = snapshot.First(entry); more && list.size() < kProcessListCapacity; more = snapshot.Next(entry)) {
    ProcessRecord record;
    record.processId = entry.processId;
    record.exeName = std::wstring(EntryName(entry, kNameCapacity));
    list.push_back(std::move(record));
  }
  return list;
}

bool AnyProcessNamed(ProcessSnapshot& snapshot, std::wstring_view name, bool caseSensitive) {
  ProcessEntry entry;
  for (bool more = snapshot.First(entry); more; more = snapshot.Next(entry)) {
    if (ProcessNamesEqual(EntryName(entry, 256), name, caseSensitive)) return true;
  }
  return false;
}

bool ProcessNamesEqual(std::wstring_view a, std::wstring_view b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  if (caseSensitive) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The pointer leads into the caller's list, which must outlive it unchanged.
const ProcessRecord* FindGameRecord(const std::vector<ProcessRecord>& list) {
  for (const ProcessRecord& record : list) {
    if (record.exeName == text::kGameExe) return &record;
  }
  return nullptr;
}

}  // namespace ravkit::game
