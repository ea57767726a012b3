// The system's process list, as the attachment and the watch use it (Windows only).
#pragma once

#include <string_view>
#include <vector>

#include "game/GameSession.h"

namespace ravkit::game {

// A snapshot of the running processes, in snapshot order, at most kProcessListCapacity records.
std::vector<ProcessRecord> TakeProcessList();

// Whether a process of that executable name runs; called as ("Game.exe", true).
bool IsProcessRunning(std::wstring_view name, bool caseSensitive);

}  // namespace ravkit::game
