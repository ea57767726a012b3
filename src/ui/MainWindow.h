// The program's one top-level window: builds it from the layout, runs its events, owns its controls.
#pragma once

#include "ui/Controls.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ravkit::ui {

#ifdef _WIN32
// Creates the window and its controls, runs the start-up sequence, shows it. False on failure.
bool CreateMainWindow(HINSTANCE instance);
HWND MainWindowHandle();
// Runs until the window is gone; returns the exit code.
int RunMessageLoop();
#endif
void DestroyMainWindow();

// The controls of the main window.
WindowControls& Controls();

}  // namespace ravkit::ui
