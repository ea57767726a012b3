#include <windows.h>

// Placeholder until the download window lands.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
