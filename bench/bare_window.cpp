// The yardstick for start-up time and idle cost: a bare Win32 window of the same size, built with
// the same compiler and flags as Ravkit, that does nothing.
#include <windows.h>
#ifdef BARE_WINDOW_STYLED
#include <commctrl.h>
#endif

namespace {

LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
#ifdef BARE_WINDOW_STYLED
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&classes);
#endif
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BareProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "BareWindow";
  ::RegisterClassExA(&wc);
  HWND hwnd = ::CreateWindowExA(0, "BareWindow", "Bare", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                CW_USEDEFAULT, CW_USEDEFAULT, 402, 207, nullptr, nullptr, instance, nullptr);
#ifdef BARE_WINDOW_STYLED
  for (int i = 0; i < 4; ++i) {
    ::CreateWindowExA(0, "BUTTON", "box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20 + (i % 2) * 150, 20 + (i / 2) * 40,
                      120, 24, hwnd, nullptr, instance, nullptr);
  }
#endif
  ::ShowWindow(hwnd, SW_SHOWNORMAL);
  MSG msg{};
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 0;
}
