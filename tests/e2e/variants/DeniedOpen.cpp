// A Ravkit whose every open of the game is refused the way Windows refuses a program without the
// rights to the game's process (a game run as administrator, Ravkit run without): no handle, and
// ERROR_ACCESS_DENIED. Wine grants any open within one user whatever the process's access list
// says, so only such a build shows that path end to end there.
#include <windows.h>

#include "game/GameOpen.h"

namespace ravkit::game {

uint32_t OpenGameProcess(uint32_t) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return 0;
}

}  // namespace ravkit::game
