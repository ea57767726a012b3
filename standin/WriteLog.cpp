/*
 * Polls two fields of a shared record from a background thread, logs a value that differs from the
 * baseline and puts the baseline back. StartWriteLog fills g_watch before it creates the thread,
 * which loops until the process ends. LogState writes to the same file against the same clock, so
 * both kinds of line share one timeline.
 */
#include "WriteLog.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

namespace standin {
namespace {

struct Watch {
  FILE* file = nullptr;
  RecordAccess access{};
  uint32_t offsets[2] = {};
  const char* names[2] = {"money", "power"};
  // Baselines in the order of offsets, read once in StartWriteLog and not refreshed, so a later
  // change by the game itself is logged and undone too.
  int32_t own[2] = {};
  LARGE_INTEGER start{};
  LARGE_INTEGER frequency{};
};

Watch g_watch;

double SinceStartMs() {
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  // Ticks to milliseconds: 25,000 ticks at 10,000,000 per second give 2.5.
  return 1000.0 * static_cast<double>(now.QuadPart - g_watch.start.QuadPart) /
         static_cast<double>(g_watch.frequency.QuadPart);
}

void LogLine(const char* name, long value) {
  std::fprintf(g_watch.file, "%.1f %s %ld\n", SinceStartMs(), name, value);
  // Flushed per line, so that lines already logged survive an abrupt end of the process.
  std::fflush(g_watch.file);
}

DWORD WINAPI WatchThread(LPVOID) {
  const char* const leftNames[2] = {"left-money", "left-power"};
  for (;;) {
    g_watch.access.lock();
    for (int i = 0; i < 2; ++i) {
      const int32_t value = g_watch.access.read(g_watch.offsets[i]);
      // Only the value present at this look counts: with 500 as baseline, writes of 700 and then
      // 900 between two looks log 900 alone, and a write of 500 logs nothing.
      if (value == g_watch.own[i]) continue;
      LogLine(g_watch.names[i], static_cast<long>(value));
      g_watch.access.write(g_watch.offsets[i], g_watch.own[i]);
    }
    const int left = g_watch.access.leftCount ? g_watch.access.leftCount() : 0;
    for (int r = 0; r < left; ++r) {
      for (int i = 0; i < 2; ++i) {
        const int32_t value = g_watch.access.readLeft(r, g_watch.offsets[i]);
        if (value == g_watch.access.leftMark) continue;
        LogLine(leftNames[i], static_cast<long>(value));
        g_watch.access.writeLeft(r, g_watch.offsets[i], g_watch.access.leftMark);
      }
    }
    // Released before the sleep, so the game's thread can use the record between looks.
    g_watch.access.unlock();
    ::Sleep(2);
  }
}

}  // namespace

bool StartWriteLog(const char* path, const RecordAccess& access, uint32_t moneyOffset, uint32_t powerOffset) {
  g_watch.file = std::fopen(path, "ab");
  if (g_watch.file == nullptr) return false;
  g_watch.access = access;
  g_watch.offsets[0] = moneyOffset;
  g_watch.offsets[1] = powerOffset;
  // One lock spans both reads, as the record may move between them.
  access.lock();
  g_watch.own[0] = access.read(moneyOffset);
  g_watch.own[1] = access.read(powerOffset);
  access.unlock();
  ::QueryPerformanceFrequency(&g_watch.frequency);
  ::QueryPerformanceCounter(&g_watch.start);
  ::timeBeginPeriod(1);
  HANDLE thread = ::CreateThread(nullptr, 0, WatchThread, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  ::CloseHandle(thread);
  return true;
}

void LogState(const char* what) {
  if (g_watch.file == nullptr) return;
  std::fprintf(g_watch.file, "%.1f state %s\n", SinceStartMs(), what);
  std::fflush(g_watch.file);
}

}  // namespace standin
