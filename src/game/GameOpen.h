// The one open of the game's process that every read and write goes through afterwards. It lives
// in an object of its own (GameOpen.cpp, its own library), so that a test build can link an open
// that is refused and show what a player without the rights to the game sees.
#pragma once

#include <cstdint>

namespace ravkit::game {

// The process handle (all access), or 0 when the system refused to open it.
uint32_t OpenGameProcess(uint32_t processId);

}  // namespace ravkit::game
