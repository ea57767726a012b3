// Walking a process snapshot: the list taken on attaching, and the by-name check of the watch.
// Portable: the system snapshot sits behind ProcessSnapshot.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/GameSession.h"

namespace ravkit::game {

// One entry as the system delivers it (the wide record); the name holds the file name up to its
// NUL, in UTF-16, so that a process named in any script is read as it is named.
struct ProcessEntry {
  uint32_t processId = 0;
  wchar_t exeFile[260] = {};
};

class ProcessSnapshot {
 public:
  virtual ~ProcessSnapshot() = default;
  // False when there is no entry (or the snapshot failed).
  virtual bool First(ProcessEntry& entry) = 0;
  virtual bool Next(ProcessEntry& entry) = 0;
};

// Every entry as a record, in snapshot order, at most kProcessListCapacity of them.
std::vector<ProcessRecord> CollectProcessList(ProcessSnapshot& snapshot);

// True when an entry's name (its characters up to the first NUL, at most 256) equals `name`.
bool AnyProcessNamed(ProcessSnapshot& snapshot, std::wstring_view name, bool caseSensitive);

// Whole-text comparison; ignoring the letter case of A-Z only, and only when asked.
bool ProcessNamesEqual(std::wstring_view a, std::wstring_view b, bool caseSensitive);

// The first record named exactly "Game.exe" (character for character), or null.
const ProcessRecord* FindGameRecord(const std::vector<ProcessRecord>& list);

}  // namespace ravkit::game
