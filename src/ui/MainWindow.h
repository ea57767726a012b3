// The program's one top-level window: builds it from the layout, runs its events, owns its controls.
#pragma once

#include "base/WindowControls.h"

#ifdef _WIN32
#include <windows.h>

#include "features/BoxFeatures.h"
#include "game/Game.h"
#include "update/UpdateCheck.h"
#endif

namespace ravkit::ui {

#ifdef _WIN32
// What the window runs: the program's game (the watch and compare timers), its four features (the
// boxes, their keys, the lock timers) and its update check (the menu item, its answer and timers).
// They are the program's and outlive the window.
struct MainWindowParts {
  game::Game& game;
  features::BoxFeatures& features;
  update::UpdateCheck& check;
};

// Creates the window, hidden, with its controls. False on failure. The program's start-up sequence
// runs next, once every control exists and before any input is handled (a second instance ends
// inside it, before its window was ever shown); then ShowMainWindow.
bool CreateMainWindow(HINSTANCE instance, const MainWindowParts& parts);
// Gives the boxes their key tooltips, registers the global keys and shows the window.
void ShowMainWindow(HINSTANCE instance);
HWND MainWindowHandle();
// Runs until the window is gone; returns the exit code.
int RunMessageLoop();
#endif
void DestroyMainWindow();
// Stops every timer, the global keys and a running update check, so that nothing runs any more but
// what is on the stack.
void StopEvents();

// The controls of the main window.
WindowControls& Controls();

}  // namespace ravkit::ui
