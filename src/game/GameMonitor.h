// Attaching to the game and watching it: which record is the game, what the status line shows,
// when the compare timer runs and when the restart notice is due. Portable: the system and the
// window come in through GameHost and WindowControls.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/WindowControls.h"
#include "game/GameSession.h"

namespace ravkit::game {

// At start-up the handle opened is remembered; a later attachment (by the compare timer) to
// another handle is a restart, which the player is told of.
enum class AttachForm { StartUp, Compare };

class GameHost {
 public:
  virtual ~GameHost() = default;
  virtual std::vector<ProcessRecord> TakeProcessList() = 0;
  virtual bool IsProcessRunning(std::wstring_view name, bool caseSensitive) = 0;
  // True while the process behind this open handle has not ended; false for 0 or an ended one.
  virtual bool IsStillRunning(uint32_t processHandle) = 0;
  // Opens the process with full access; 0 on failure.
  virtual uint32_t OpenProcess(uint32_t processId) = 0;
  // Shows the restart notice and returns once the user has closed it.
  virtual void ShowRestartNotice() = 0;
  // Tells the player that the game was found but could not be opened with the rights the features
  // need; returns once the user has closed the box.
  virtual void ShowNoAccessNotice() = 0;
};

// Takes a new process list (the old one released), opens the first "Game.exe" into the session,
// turns the status line blue and stops the compare timer; in the compare form, a handle other
// than the start-up one brings the restart notice. No match changes nothing else.
// A game that runs but cannot be opened (it runs with higher rights, or a protection program
// refuses) leaves the handle 0 and the status line blue, as for any attachment; since no feature
// could work, the player is told so once for this attachment, in place of the restart notice.
void AttachGame(GameSession& session, GameHost& host, WindowControls& controls, AttachForm form);

// The watch: blue status while "Game.exe" runs; otherwise red status and the compare timer at
// 2000 ms. When the attached game has ended but another "Game.exe" runs (a restart between two
// ticks), or no attachment has found a game yet (it came before the first tick), the compare
// timer runs too, so that the running process is attached. Never changes the
// session: while the game it holds runs, that answers the question without a list of every
// process on the system; only then is the system asked.
void OnWatchTimer(const GameSession& session, GameHost& host, WindowControls& controls);

inline constexpr int32_t kCompareIntervalMs = 2000;

}  // namespace ravkit::game
