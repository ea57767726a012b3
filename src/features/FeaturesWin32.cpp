// The features bound to the game session and the memory primitives.
#include "features/BoxFeatures.h"
#include "features/FeatureOperations.h"
#include "game/GameMemory.h"
#include "game/GameSession.h"

namespace ravkit::features {

namespace {

// Holds no state of its own: each call goes straight to the session or the memory functions, so
// one instance serves patches and locks alike.
class SessionGameAccess final : public GameAccess {
 public:
  int32_t ParseHexAddress(std::string_view text) override { return game::ParseHexAddress(text); }
  // Read at each call, so a new attachment is picked up; ApplyPatch and OnLockTick take it once
  // per pass to keep their reads and writes in one process.
  uint32_t ProcessHandle() override { return game::Session().processHandle; }
  bool WriteInt32(uint32_t handle, int32_t address, int32_t value) override {
    return game::WriteGameInt32(handle, address, value);
  }
  int32_t ReadInt32(uint32_t handle, int32_t address) override { return game::ReadGameInt32(handle, address); }
  bool ReadBytes(uint32_t handle, int32_t address, std::span<uint8_t> out) override {
    return game::ReadGameBytes(handle, address, out);
  }
  bool WriteCode(uint32_t handle, int32_t address, std::span<const uint8_t> bytes) override {
    return game::WriteGameCode(handle, address, bytes);
  }
};

SessionGameAccess g_game;
// Has to outlive a click: an off pass writes back what an earlier on pass kept here.
PatchKeeps g_patchKeeps;  // the game's own code bytes, kept for the whole run

}  // namespace

void OnBoxClick(CheckBox box, WindowControls& controls, NumberInput& input) {
  OnBoxClick(box, controls, g_game, g_patchKeeps, input);
}
bool OnBoxKey(CheckBox box, WindowControls& controls) { return OnBoxKey(box, controls, g_game, g_patchKeeps); }
void OnLockTimer(Timer timer) { OnLockTimer(timer, g_game); }

}  // namespace ravkit::features
