#include "game/GameMonitor.h"

#include "base/Texts.h"
#include "game/ProcessSnapshot.h"

namespace ravkit::game {

namespace {

void ShowRunning(WindowControls& controls) {
  controls.SetLabelColor(Label::Status, kBlue);
  controls.SetLabelText(Label::Status, text::kGameName);
}

}  // namespace

void AttachGame(GameSession& session, GameHost& host, WindowControls& controls, AttachForm form) {
  const std::vector<ProcessRecord> processes = host.TakeProcessList();
  const ProcessRecord* game = FindGameRecord(processes);
  if (game == nullptr) return;
  session.gameFound = true;

  // The previous handle is deliberately left open: it is never closed before the program ends.
  session.processHandle = host.OpenProcess(game->processId);
  if (form == AttachForm::StartUp) session.startupHandle = session.processHandle;
  ShowRunning(controls);
  // Stopped before the notice, so that one re-attachment cannot show it twice.
  controls.SetTimerInterval(Timer::Compare, 0);
  if (session.processHandle == 0) {
    // Every read and write would fail without a word while the status line says the game runs.
    host.ShowNoAccessNotice();
  } else if (form == AttachForm::Compare && session.processHandle != session.startupHandle) {
    host.ShowRestartNotice();
  }
}

void OnWatchTimer(const GameSession& session, GameHost& host, WindowControls& controls) {
  // The attached process was found by the same exact name, and a running process keeps its name.
  if (host.IsStillRunning(session.processHandle)) {
    ShowRunning(controls);
    return;
  }
  if (host.IsProcessRunning(text::kGameExe, true)) {
    ShowRunning(controls);
    // The game that was attached has ended and another runs: it was restarted between two
    // ticks. Left alone, every feature would go on writing through the dead handle while the
    // status line says the game runs; the compare timer attaches the new one, with the notice,
    // as after any restart. A game that no attachment has found yet (started after the start-up
    // attachment, before this first tick could miss it) is attached the same way. Only a game that
    // was found and could not be opened (handle 0) is left alone: retrying its open every period
    // would bring its notice every period.
    if (session.processHandle != 0 || !session.gameFound) {
      controls.SetTimerInterval(Timer::Compare, kCompareIntervalMs);
    }
    return;
  }
  controls.SetLabelColor(Label::Status, kRed);
  controls.SetLabelText(Label::Status, text::kGameNotRunning);
  controls.SetTimerInterval(Timer::Compare, kCompareIntervalMs);
}

}  // namespace ravkit::game
