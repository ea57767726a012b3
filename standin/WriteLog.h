// Records every write that lands on the stand-in's money and power, for the soak scenario and the
// benchmarks: a watcher thread looks at both fields every 2 ms; when one differs from the game's
// own value it logs the time and the value, then puts the game's value back, as a game spending
// money would, so that the next write shows again.
#pragma once

#include <cstdint>

namespace standin {

// Field access shared with the game's own thread (which may move the record).
struct RecordAccess {
  int32_t (*read)(uint32_t offset);
  void (*write)(uint32_t offset, int32_t value);
  void (*lock)();
  void (*unlock)();
};

// Starts the watcher; lines "<ms since start> money|power <value>" are appended to `path`.
bool StartWriteLog(const char* path, const RecordAccess& access, uint32_t moneyOffset, uint32_t powerOffset);

}  // namespace standin
