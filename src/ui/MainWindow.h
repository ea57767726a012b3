// The program's one top-level window: builds it from the layout, runs its events, owns its controls.
#pragma once

#include "base/WindowControls.h"

#ifdef _WIN32
#include <windows.h>

#include "update/UpdateCheck.h"
#endif

namespace ravkit::ui {

#ifdef _WIN32
// Creates the window and its controls, runs `startUp` (the program's start-up sequence, once every
// control exists and before any input is handled), shows the window. False on failure. The update
// check is the program's; the window runs it from its menu and hands it its answer and its timers.
bool CreateMainWindow(HINSTANCE instance, void (*startUp)(), update::UpdateCheck& check);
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
