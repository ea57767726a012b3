// Walking a process snapshot: the list taken on attaching, and the by-name check of the watch.
// Portable: the system snapshot sits behind ProcessSnapshot.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "game/GameSession.h"

namespace ravkit::game {

// One entry as the system delivers it; the name holds the file name up to its NUL.
struct ProcessEntry {
  uint32_t processId = 0;
  char exeFile[260] = {};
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

// True when an entry's name (its bytes up to the first NUL, at most 256) equals `name`.
bool AnyProcessNamed(ProcessSnapshot& snapshot, std::string_view name, bool caseSensitive);

// Whole-text comparison; ignoring letter case only when asked, with double-byte (GBK) characters
// compared as units so that a trail byte is never folded as a letter.
bool ProcessNamesEqual(std::string_view a, std::string_view b, bool caseSensitive);

// The first record named exactly "Game.exe" (byte for byte), or null.
const ProcessRecord* FindGameRecord(const std::vector<ProcessRecord>& list);

}  // namespace ravkit::game
