// A lock's tick without Ravkit around it: a window timer of 2000 ms whose tick reads the record
// pointer of the game and writes money through it, the two cross-process calls of Ravkit's tick,
// each timed. It says what the platform alone makes of the tick's beat, and how much of it is
// the read that comes before the write.
//
//   lock_tick.exe GAME_PID SECONDS
//
// One line per tick on standard output: "TICK READ WRITTEN" in milliseconds since the start (the
// tick handed over, the read returned, the write returned). Ends with exit code 2 when the game
// cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kPeriodMs = 2000;
constexpr DWORD kRecordPointer = 0xA1E0C4;
constexpr DWORD kMoneyOffset = 0x24C;
constexpr LONG kHeldValue = 10000;

HANDLE g_game = nullptr;
LARGE_INTEGER g_start{};
LARGE_INTEGER g_frequency{};

double NowMs() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart - g_start.QuadPart) / static_cast<double>(g_frequency.QuadPart);
}

void Tick() {
  const double tick = NowMs();
  DWORD base = 0;
  SIZE_T done = 0;
  const BOOL read = ::ReadProcessMemory(g_game, reinterpret_cast<LPCVOID>(static_cast<ULONG_PTR>(kRecordPointer)),
                                        &base, sizeof base, &done);
  const double afterRead = NowMs();
  if (read && base != 0) {
    const LONG value = kHeldValue;
    (void)::WriteProcessMemory(g_game, reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(base + kMoneyOffset)), &value,
                               sizeof value, &done);
  }
  const double afterWrite = NowMs();
  std::printf("%.3f %.3f %.3f\n", tick, afterRead, afterWrite);
  std::fflush(stdout);
}

LRESULT CALLBACK TickProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    Tick();
    return 0;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lock_tick.exe GAME_PID SECONDS\n");
    return 1;
  }
  const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const DWORD seconds = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
  g_game = ::OpenProcess(PROCESS_VM_READ | PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, pid);
  if (g_game == nullptr) return 2;
  ::QueryPerformanceFrequency(&g_frequency);
  ::QueryPerformanceCounter(&g_start);

  WNDCLASSA wc{};
  wc.lpfnWndProc = TickProc;
  wc.hInstance = ::GetModuleHandleA(nullptr);
  wc.lpszClassName = "LockTick";
  ::RegisterClassA(&wc);
  HWND hwnd = ::CreateWindowExA(0, "LockTick", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (hwnd == nullptr) return 3;
  ::SetTimer(hwnd, kTimerId, kPeriodMs, nullptr);

  const ULONGLONG end = ::GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  MSG msg;
  while (::GetTickCount64() < end && ::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
  ::CloseHandle(g_game);
  return 0;
}
