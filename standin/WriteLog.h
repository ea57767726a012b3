// Records every write that lands on the stand-in's money and power, for the soak scenario and the
// benchmarks: a watcher thread looks at both fields every 2 ms; when one differs from the game's
// own value it logs the time and the value, then puts the game's value back, as a game spending
// money would, so that the next write shows again. The records of ended matches are watched the
// same way ("left-money", "left-power": a write into a record no match uses), and the game's own
// steps between its menu and its matches are logged as "state menu|enter|match".
#pragma once

#include <cstdint>

namespace standin {

// Field access shared with the game's own thread (which may move the record).
struct RecordAccess {
  int32_t (*read)(uint32_t offset);
  void (*write)(uint32_t offset, int32_t value);
  void (*lock)();
  void (*unlock)();
  // The records of ended matches, held at leftMark (none when leftCount is null).
  int (*leftCount)() = nullptr;
  int32_t (*readLeft)(int index, uint32_t offset) = nullptr;
  void (*writeLeft)(int index, uint32_t offset, int32_t value) = nullptr;
  int32_t leftMark = 0;
};

// Starts the watcher; lines "<ms since start> money|power <value>" are appended to `path`.
bool StartWriteLog(const char* path, const RecordAccess& access, uint32_t moneyOffset, uint32_t powerOffset);

// A line "<ms since start> state <what>" (nothing when no log was started). Called with the
// record's lock held, so that it lands in order with the writes the watcher logs.
void LogState(const char* what);

}  // namespace standin
