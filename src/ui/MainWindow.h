// The program's one top-level window: builds it from the layout, runs its events, owns its
// controls, the About box and the locks' dialog. Win32 only.
#pragma once

#include <windows.h>

#include "features/BoxFeatures.h"
#include "game/Game.h"
#include "ui/About.h"
#include "ui/InputDialog.h"
#include "ui/MainWindowControls.h"
#include "update/UpdateCheck.h"

namespace ravkit::ui {

// What the window runs: the program's game (the watch and compare timers), its four features (the
// boxes, their keys, the lock timers) and its update check (the menu item, its answer and timers).
// They are the program's and outlive the window.
struct MainWindowParts {
  game::Game& game;
  features::BoxFeatures& features;
  update::UpdateCheck& check;
};

class MainWindow {
 public:
  explicit MainWindow(const MainWindowParts& parts) : parts_(parts) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window, hidden, with its controls. False on failure. The program's start-up
  // sequence runs next, once every control exists and before any input is handled; then Show.
  bool Create(HINSTANCE instance);
  // Gives the boxes their key tooltips, registers the global keys and shows the window.
  void Show(HINSTANCE instance);
  // Runs until the window is gone; returns the exit code.
  int RunMessageLoop();
  // Stops every timer, the global keys and a running update check, so that nothing runs any more
  // but what is on the stack.
  void StopEvents();
  void Destroy();

  WindowControls& Controls() { return controls_; }
  AboutBox& About() { return about_; }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnTimer(Timer timer);
  void OnMenuCommand(int command);
  void OnHotkey(int id);
  void ShowContextMenu();
  HWND CreateChild(const ChildRow& entry, HINSTANCE instance, HFONT font);

  MainWindowParts parts_;
  MainWindowControls controls_;
  DialogNumberInput numberInput_{controls_.window};
  AboutBox about_{controls_};
};

}  // namespace ravkit::ui
