#include "game/GameOpen.h"

#include "platform/ApiBindingTable.h"

namespace ravkit::game {

namespace {

constexpr uint32_t kProcessAllAccess = 0x1F0FFF;

}  // namespace

uint32_t OpenGameProcess(uint32_t processId) {
  return platform::CallApi(platform::Api::OpenProcess, kProcessAllAccess, 0, processId);
}

}  // namespace ravkit::game
