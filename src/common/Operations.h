// The operations that the main window's events and the program's start and end run.
// Each is defined by the subsystem that owns it; the main window only knows these names.
#pragma once

namespace ravkit {

namespace app {
void OnMainWindowCreated();  // start-up sequence
}

namespace game {
enum class AttachForm { StartUp, Compare };
void AttachGame(AttachForm form);
void OnWatchTimer();
void OnCompareTimer();
void ReleaseProcessList();  // part of the end-of-program cleanup
bool GameAttached();        // the session's process is open and has not ended
}

namespace features {
void OnPowerLoadZeroClick();
void OnFastBuildClick();
void OnMoneyLockClick();
void OnPowerLockClick();
void OnMoneyLockTick();
void OnPowerLockTick();
// The global keys of the four boxes; each returns the box's new state.
bool OnPowerLoadZeroHotkey();
bool OnFastBuildHotkey();
bool OnMoneyLockHotkey();
bool OnPowerLockHotkey();
}

namespace ui {
void ShowVersionLabel();
void ShowAbout();
void OnAboutTimer();
void SetAboutCountdown(int seconds);
}

namespace update {
void CheckForUpdate();
void ReleaseManifestDocument();  // part of the end-of-program cleanup
}

}  // namespace ravkit
