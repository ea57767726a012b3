// The attachment and the watch on the running system: what the window's start-up and its watch
// and compare timers run, and what the rest of the program asks of the attached game.
#pragma once

#include "base/WindowControls.h"
#include "game/GameMonitor.h"

namespace ravkit::game {

void AttachGame(AttachForm form, WindowControls& controls);
void OnWatchTimer(WindowControls& controls);
void OnCompareTimer(WindowControls& controls);
// The session's process is open and has not ended.
bool GameAttached();

}  // namespace ravkit::game
