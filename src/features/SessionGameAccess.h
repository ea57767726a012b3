// The features' way into the attached game: the session's process, reached through the game's
// memory primitives at each use (Win32 side of GameAccess.h).
#pragma once

#include "features/GameAccess.h"
#include "game/GameSession.h"

namespace ravkit::features {

class SessionGameAccess final : public GameAccess {
 public:
  explicit SessionGameAccess(const game::GameSession& session) : session_(session) {}

  int32_t ParseHexAddress(std::string_view text) override;
  uint32_t ProcessHandle() override { return session_.processHandle; }
  bool WriteInt32(uint32_t handle, int32_t address, int32_t value) override;
  int32_t ReadInt32(uint32_t handle, int32_t address) override;
  bool ReadBytes(uint32_t handle, int32_t address, std::span<uint8_t> out) override;
  bool WriteCode(uint32_t handle, int32_t address, std::span<const uint8_t> bytes) override;
  game::CodePlace PlaceOfCode(uint32_t handle, int32_t address, uint32_t size) override;

 private:
  const game::GameSession& session_;
};

}  // namespace ravkit::features
