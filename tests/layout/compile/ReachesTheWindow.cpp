// Compiled once as a file of the game's library, where the include of the window's folder above it
// must fail, and once as a file of the program's library, where the same include is in place.
#include "ui/AboutText.h"

int LayerProbe() { return 0; }
