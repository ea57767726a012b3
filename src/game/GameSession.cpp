/*
 * Hands every caller the same session, made on the first call.
 */
#include "game/GameSession.h"

namespace ravkit::game {

GameSession& Session() {
  static GameSession session;
  return session;
}

}  // namespace ravkit::game
