// The stand-in game: from outside it looks like the game at every location Ravkit touches.
// Its own image owns the game's addresses (a large zero-filled array placed by the linker right
// after the code), the two patch ranges hold the original code bytes on execute-read pages, and a
// record with money at +0x24C and power at +0x52D0 is reachable through the pointer at 0xA1E0C4.
//
// Command line (all optional):
//   --menu              start with the pointer at 0xA1E0C4 cleared, as a game sitting in its menu
//   --blank-code        fill both patch ranges with int3 bytes instead of the original code, so
//                       that every byte a pass writes shows, also when it equals the original
//   --off-code          start both patch ranges as the patch tables' off values (the power-load
//                       range then differs from the game's own code at its cmp instruction)
//   --code-as-data      leave both patch ranges' pages read-write, not executable: the bytes are
//                       there, but as data, as in another program that is named Game.exe
//   --money N           starting money (default 1000)
//   --power N           starting power (default 200)
//   --record-at HEX     allocate the first record at that address, or end with exit code 4
//   --move-after MS     move the record to a newly allocated address MS milliseconds after start
//   --write-log FILE    log every write that lands on money or power, with its time (WriteLog.h)
//   --control FILE      every 200 ms, run the one command found in FILE and delete it:
//                       "move" (record to a new address, the old one is released), "menu" (pointer
//                       to 0, as when a match ends), "enter" (pointer back to the record),
//                       "match" (a new match: a new record elsewhere, with the values carried
//                       over, the pointer aimed at it; the old record stays mapped with money and
//                       power set to kLeftMark, so that a write into it shows), "money N",
//                       "power N"
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "WriteLog.h"

namespace {

// The range of the game's address space that this image owns. Zero-initialised, so it takes no
// room in the file; the linker places it right after the code and data of this small program.
constexpr uint32_t kSpaceSize = 0x700000;
unsigned char g_space[kSpaceSize];

constexpr uint32_t kPowerLoadSite = 0x4E3A3E;
// The game's own code at the power-load range: a store into the record's field +0x52D4, a load of
// ax, then cmp ax,[0x00A2B4C0] and jnz. The patch's off values are not these bytes: they leave
// 90 90 90 90 where the cmp's address stands.
constexpr unsigned char kPowerLoadOriginal[18] = {0x89, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01,
                                                  0x66, 0x3B, 0x05, 0xC0, 0xB4, 0xA2, 0x00, 0x75, 0x11};
// The power-load range as the patch table's off values leave it.
constexpr unsigned char kPowerLoadOffValues[18] = {0xC7, 0x86, 0xD4, 0x52, 0x00, 0x00, 0x66, 0x8B, 0x01,
                                                   0x66, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x75, 0x11};
constexpr uint32_t kFastBuildSite = 0x4B8E87;
constexpr unsigned char kFastBuildOriginal[11] = {0x89, 0x56, 0x24, 0xA1, 0x4C, 0x89,
                                                  0xA2, 0x00, 0x8B, 0x54, 0x24};
constexpr uint32_t kRecordPointer = 0xA1E0C4;
constexpr uint32_t kMoneyOffset = 0x24C;
constexpr uint32_t kPowerOffset = 0x52D0;
constexpr uint32_t kRecordSize = 0x6000;
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 200;
// What a record left by the game holds at money and power: no value a lock or the game writes.
constexpr int32_t kLeftMark = 0x5A5A5A5A;

struct Options {
  bool menu = false;
  bool blankCode = false;
  bool offCode = false;
  bool codeAsData = false;
  int32_t money = 1000;
  int32_t power = 200;
  int moveAfterMs = -1;
  uintptr_t recordAt = 0;  // where the first record must lie (0: wherever the system puts it)
  const char* controlFile = nullptr;
  const char* writeLog = nullptr;
};

Options g_options;
unsigned char* g_record = nullptr;  // the record the game keeps, wherever it lies now
CRITICAL_SECTION g_recordLock;      // held while the record moves, and by the write log's watcher
DWORD g_startTick = 0;
bool g_moved = false;
// The records of ended matches, kept mapped and marked (the newest kLeftKept of them).
constexpr int kLeftKept = 256;
unsigned char* g_left[kLeftKept] = {};
int g_leftCount = 0;

bool Owns(uint32_t address, uint32_t length) {
  const auto first = reinterpret_cast<uintptr_t>(g_space);
  return address >= first && address + length <= first + kSpaceSize;
}

volatile uint32_t& PointerSlot() { return *reinterpret_cast<volatile uint32_t*>(kRecordPointer); }

int32_t ReadField(uint32_t offset) {
  int32_t v = 0;
  std::memcpy(&v, g_record + offset, 4);
  return v;
}

void WriteField(uint32_t offset, int32_t v) { std::memcpy(g_record + offset, &v, 4); }

unsigned char* NewRecord(uintptr_t at = 0) {
  return static_cast<unsigned char*>(
      ::VirtualAlloc(reinterpret_cast<void*>(at), kRecordSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

// The game moves its record: a new block, the values carried over, the pointer updated, the old
// block released so that anything still aiming at it fails.
void MoveRecord() {
  unsigned char* moved = NewRecord();
  if (moved == nullptr) return;
  std::memcpy(moved, g_record, kRecordSize);
  ::EnterCriticalSection(&g_recordLock);
  unsigned char* old = g_record;
  g_record = moved;
  if (PointerSlot() != 0) PointerSlot() = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_record));
  ::VirtualFree(old, 0, MEM_RELEASE);
  ::LeaveCriticalSection(&g_recordLock);
}

// The game starts the next match: a new record, the old one left behind (kept mapped and marked,
// where the real game frees it, so that a write aimed at it can be seen from outside).
void NewMatch() {
  unsigned char* next = NewRecord();
  if (next == nullptr) return;
  std::memcpy(next, g_record, kRecordSize);
  ::EnterCriticalSection(&g_recordLock);
  unsigned char* left = g_record;
  g_record = next;
  PointerSlot() = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_record));
  std::memcpy(left + kMoneyOffset, &kLeftMark, 4);
  std::memcpy(left + kPowerOffset, &kLeftMark, 4);
  if (g_leftCount < kLeftKept) g_left[g_leftCount++] = left;
  standin::LogState("match");
  ::LeaveCriticalSection(&g_recordLock);
}

// The pointer to the record: 0 in the menu.
void SetPointer(bool inMatch, const char* state) {
  ::EnterCriticalSection(&g_recordLock);
  PointerSlot() = inMatch ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_record)) : 0;
  standin::LogState(state);
  ::LeaveCriticalSection(&g_recordLock);
}

void RunCommand(const char* command) {
  int value = 0;
  if (std::strncmp(command, "move", 4) == 0) {
    MoveRecord();
  } else if (std::strncmp(command, "match", 5) == 0) {
    NewMatch();
  } else if (std::strncmp(command, "menu", 4) == 0) {
    SetPointer(false, "menu");
  } else if (std::strncmp(command, "enter", 5) == 0) {
    SetPointer(true, "enter");
  } else if (std::sscanf(command, "money %d", &value) == 1) {
    WriteField(kMoneyOffset, value);
  } else if (std::sscanf(command, "power %d", &value) == 1) {
    WriteField(kPowerOffset, value);
  }
}

void PollControlFile() {
  if (g_options.controlFile == nullptr) return;
  FILE* f = std::fopen(g_options.controlFile, "rb");
  if (f == nullptr) return;
  char command[64] = {};
  const size_t n = std::fread(command, 1, sizeof command - 1, f);
  std::fclose(f);
  command[n] = 0;
  // Run first, then delete: a caller that sees the file gone knows the command has been done.
  RunCommand(command);
  ::DeleteFileA(g_options.controlFile);
}

// The original code bytes of both patch ranges, on pages that are execute-read like real code.
// The rest of each page holds int3 bytes, so a write just outside a range shows.
bool PlaceCode(uint32_t site, const unsigned char* bytes, uint32_t length) {
  const uint32_t page = site & ~0xFFFu;
  if (!Owns(page, 0x1000)) return false;
  auto* p = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(page));
  std::memset(p, 0xCC, 0x1000);
  if (!g_options.blankCode) std::memcpy(p + (site - page), bytes, length);
  DWORD old = 0;
  return ::VirtualProtect(p, 0x1000, g_options.codeAsData ? PAGE_READWRITE : PAGE_EXECUTE_READ, &old) != 0;
}

void ParseOptions() {
  for (int i = 1; i < __argc; ++i) {
    const char* a = __argv[i];
    const char* next = i + 1 < __argc ? __argv[i + 1] : nullptr;
    if (std::strcmp(a, "--menu") == 0) {
      g_options.menu = true;
    } else if (std::strcmp(a, "--blank-code") == 0) {
      g_options.blankCode = true;
    } else if (std::strcmp(a, "--off-code") == 0) {
      g_options.offCode = true;
    } else if (std::strcmp(a, "--code-as-data") == 0) {
      g_options.codeAsData = true;
    } else if (next != nullptr && std::strcmp(a, "--money") == 0) {
      g_options.money = static_cast<int32_t>(std::strtol(next, nullptr, 10)), ++i;
    } else if (next != nullptr && std::strcmp(a, "--power") == 0) {
      g_options.power = static_cast<int32_t>(std::strtol(next, nullptr, 10)), ++i;
    } else if (next != nullptr && std::strcmp(a, "--move-after") == 0) {
      g_options.moveAfterMs = static_cast<int>(std::strtol(next, nullptr, 10)), ++i;
    } else if (next != nullptr && std::strcmp(a, "--record-at") == 0) {
      g_options.recordAt = static_cast<uintptr_t>(std::strtoul(next, nullptr, 16)), ++i;
    } else if (next != nullptr && std::strcmp(a, "--write-log") == 0) {
      g_options.writeLog = next, ++i;
    } else if (next != nullptr && std::strcmp(a, "--control") == 0) {
      g_options.controlFile = next, ++i;
    }
  }
}

// The line the window shows: money, power, where the record lies and what the pointer holds.
char g_line[160] = "";

// Composes the line anew; true when it differs from the one shown.
bool ComposeLine() {
  char line[sizeof g_line];
  std::snprintf(line, sizeof line, "money %ld   power %ld   record 0x%08lX   pointer 0x%08lX",
                static_cast<long>(ReadField(kMoneyOffset)), static_cast<long>(ReadField(kPowerOffset)),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(g_record)),
                static_cast<unsigned long>(PointerSlot()));
  if (std::strcmp(line, g_line) == 0) return false;
  std::memcpy(g_line, line, sizeof line);
  return true;
}

LRESULT CALLBACK GameWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kRefreshTimer) {
        if (!g_moved && g_options.moveAfterMs >= 0 &&
            ::GetTickCount() - g_startTick >= static_cast<DWORD>(g_options.moveAfterMs)) {
          g_moved = true;
          MoveRecord();
        }
        PollControlFile();
        // Drawn again only when the line changes: a repaint costs the emulated guest more than
        // the rest of the stand-in together.
        if (ComposeLine()) ::InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
      ::TextOutA(dc, 10, 10, g_line, static_cast<int>(std::strlen(g_line)));
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  ParseOptions();
  ::InitializeCriticalSection(&g_recordLock);
  g_startTick = ::GetTickCount();

  // Every fixed location must fall inside the owned range, or this is no stand-in at all.
  const unsigned char* powerLoad = g_options.offCode ? kPowerLoadOffValues : kPowerLoadOriginal;
  if (!Owns(kRecordPointer, 4) || !PlaceCode(kPowerLoadSite, powerLoad, sizeof kPowerLoadOriginal) ||
      !PlaceCode(kFastBuildSite, kFastBuildOriginal, sizeof kFastBuildOriginal)) {
    ::MessageBoxA(nullptr, "The game's addresses are not inside this image.", "Game stand-in", MB_ICONERROR);
    return 3;
  }
  g_record = NewRecord(g_options.recordAt);
  if (g_record == nullptr) return 4;
  WriteField(kMoneyOffset, g_options.money);
  WriteField(kPowerOffset, g_options.power);
  if (g_options.writeLog != nullptr) {
    const standin::RecordAccess access{
        ReadField,
        WriteField,
        [] { ::EnterCriticalSection(&g_recordLock); },
        [] { ::LeaveCriticalSection(&g_recordLock); },
        [] { return g_leftCount; },
        [](int index, uint32_t offset) {
          int32_t v = 0;
          std::memcpy(&v, g_left[index] + offset, 4);
          return v;
        },
        [](int index, uint32_t offset, int32_t v) { std::memcpy(g_left[index] + offset, &v, 4); },
        kLeftMark};
    if (!standin::StartWriteLog(g_options.writeLog, access, kMoneyOffset, kPowerOffset)) return 6;
  }
  // Published only now: the write log has taken the starting values, so the first write of a
  // Ravkit that attaches at once is seen as a write, not taken for the game's own value.
  PointerSlot() = g_options.menu ? 0 : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_record));

  WNDCLASSA wc{};
  wc.lpfnWndProc = GameWindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "RavkitStandinGame";
  ::RegisterClassA(&wc);
  HWND window = ::CreateWindowExA(0, wc.lpszClassName, "Game stand-in", WS_OVERLAPPEDWINDOW, 20, 20, 520, 90,
                                  nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 5;
  ::SetTimer(window, kRefreshTimer, kRefreshMs, nullptr);
  ComposeLine();
  ::ShowWindow(window, show);

  MSG msg;
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return 0;
}
