/*
 * Passes the window's events to the free attachment and watch functions, lending them the one
 * session and host held here.
 */
#include "game/Game.h"

namespace ravkit::game {

void Game::Attach(AttachForm form, WindowControls& controls) { AttachGame(session_, host_, controls, form); }

// Needs the game:: prefix, since the member of the same name hides the free function.
void Game::OnWatchTimer(WindowControls& controls) { game::OnWatchTimer(session_, host_, controls); }

void Game::OnCompareTimer(WindowControls& controls) { Attach(AttachForm::Compare, controls); }

bool Game::Attached() const { return host_.IsStillRunning(session_.processHandle); }

}  // namespace ravkit::game
