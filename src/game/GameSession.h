// The attached game: the one record through which every feature reaches the game's process.
// Only the attachment (AttachGame) writes it; everything else reads processHandle at each use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ravkit::game {

// One running process of the snapshot: its id and its file name.
struct ProcessRecord {
  uint32_t processId = 0;
  std::wstring exeName;  // file name without directory, UTF-16 as the system lists it
};

// The process list holds at most this many records; a snapshot with more running processes is
// cut off there (the rest are not taken), so the list never grows past its bound.
inline constexpr std::size_t kProcessListCapacity = 1024;

struct GameSession {
  uint32_t processHandle = 0;  // 0: none opened, or the open failed; stays after the game ends
  uint32_t startupHandle = 0;  // what processHandle received at start-up; never changed afterwards
  // An attachment has found a "Game.exe" (whether or not it could be opened). Until then a game
  // the watch sees has never been attached, and the compare timer must run to attach it.
  bool gameFound = false;
};

}  // namespace ravkit::game
