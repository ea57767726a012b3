// The game as the running program sees it: the session (the one record through which every
// feature reaches the game's process), its attachment at start, and what the window's watch and
// compare timers run. Made once at start and kept until the program ends. Portable: the system
// comes in through GameHost (GameMonitor.h), on Windows the one of SystemGameHost.h.
#pragma once

#include "base/WindowControls.h"
#include "game/GameMonitor.h"
#include "game/GameSession.h"

namespace ravkit::game {

class Game {
 public:
  explicit Game(GameHost& host) : host_(host) {}
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  void Attach(AttachForm form, WindowControls& controls);
  void OnWatchTimer(WindowControls& controls);
  void OnCompareTimer(WindowControls& controls);
  // The session's process is open and has not ended.
  bool Attached() const;

  const GameSession& Session() const { return session_; }

 private:
  GameHost& host_;
  GameSession session_;
};

}  // namespace ravkit::game
