// The system as the game's attachment and watch see it: the process snapshot through the binding
// table, OpenProcess, the game's notices. Win32 only; the program keeps one for its game.
#pragma once

#include "game/GameMonitor.h"

namespace ravkit::game {

class SystemGameHost final : public GameHost {
 public:
  std::vector<ProcessRecord> TakeProcessList() override;
  bool IsProcessRunning(std::wstring_view name, bool caseSensitive) override;
  bool IsStillRunning(uint32_t processHandle) override;
  uint32_t OpenProcess(uint32_t processId) override;
  void ShowRestartNotice() override;
  void ShowNoAccessNotice() override;
};

}  // namespace ravkit::game
