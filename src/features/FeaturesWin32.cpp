// The operations the main window runs for the four check boxes, their keys and the two lock timers, wired to
// the game session, the memory primitives, the main window and the input dialog.
#include "common/Operations.h"
#include "features/PatchApply.h"
#include "features/ValueLocks.h"
#include "game/GameMemory.h"
#include "game/GameSession.h"
#include "ui/InputDialog.h"
#include "ui/MainWindow.h"

namespace ravkit::features {

namespace {

class SessionGameAccess final : public GameAccess {
 public:
  int32_t ParseHexAddress(std::string_view text) override { return game::ParseHexAddress(text); }
  uint32_t ProcessHandle() override { return game::Session().processHandle; }
  bool WriteInt32(uint32_t handle, int32_t address, int32_t value) override {
    return game::WriteGameInt32(handle, address, value);
  }
  int32_t ReadInt32(uint32_t handle, int32_t address) override { return game::ReadGameInt32(handle, address); }
};

class DialogNumberInput final : public NumberInput {
 public:
  bool Ask(const char* prompt, const char* title, const char* initialText, int32_t& value) override {
    return ui::AskWholeNumber(prompt, title, initialText, value);
  }
};

SessionGameAccess g_game;
DialogNumberInput g_input;

}  // namespace

void OnPowerLoadZeroClick() { OnPatchClick(PowerLoadZeroPatch, ui::Controls(), g_game); }
void OnFastBuildClick() { OnPatchClick(FastBuildPatch, ui::Controls(), g_game); }
void OnMoneyLockClick() { OnLockClick(MoneyValueLock, ValueLockBase, ui::Controls(), g_game, g_input); }
void OnPowerLockClick() { OnLockClick(PowerValueLock, ValueLockBase, ui::Controls(), g_game, g_input); }
bool OnPowerLoadZeroHotkey() { return OnPatchHotkey(PowerLoadZeroPatch, ui::Controls(), g_game); }
bool OnFastBuildHotkey() { return OnPatchHotkey(FastBuildPatch, ui::Controls(), g_game); }
bool OnMoneyLockHotkey() { return OnLockHotkey(MoneyValueLock, ValueLockBase, ui::Controls(), g_game); }
bool OnPowerLockHotkey() { return OnLockHotkey(PowerValueLock, ValueLockBase, ui::Controls(), g_game); }
void OnMoneyLockTick() { OnLockTick(MoneyValueLock, ValueLockBase, g_game); }
void OnPowerLockTick() { OnLockTick(PowerValueLock, ValueLockBase, g_game); }

}  // namespace ravkit::features
