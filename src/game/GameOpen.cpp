/*
 * Opens the game's process by id through the binding table.
 */
#include "game/GameOpen.h"

#include "base/ApiBindingTable.h"

namespace ravkit::game {

namespace {

constexpr uint32_t kProcessAllAccess = 0x1F0FFF;

}  // namespace

// The 0 makes the handle not inheritable.
uint32_t OpenGameProcess(uint32_t processId) {
  return base::CallApi(base::Api::OpenProcess, kProcessAllAccess, 0, processId);
}

}  // namespace ravkit::game
