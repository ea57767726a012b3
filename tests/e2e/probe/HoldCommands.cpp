// Holding a program still at a chosen moment, so that a scenario can set the order of two events
// that a host would otherwise decide: every thread of the program is suspended, and later resumed.
// While it is held the program answers no message; its windows' texts are read from what the
// system keeps for them (InternalGetWindowText), which needs none.
#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"
#include "probe/ProbeWindows.h"

namespace probe {

namespace {

// Suspends (or resumes) every thread of process `pid`; the number of threads reached.
int EachThread(DWORD pid, bool suspend) {
  HANDLE snap = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int reached = 0;
  for (BOOL ok = ::Thread32First(snap, &t); ok; ok = ::Thread32Next(snap, &t)) {
    if (t.th32OwnerProcessID != pid) continue;
    HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME, FALSE, t.th32ThreadID);
    if (thread == nullptr) continue;
    const DWORD previous = suspend ? ::SuspendThread(thread) : ::ResumeThread(thread);
    if (previous != static_cast<DWORD>(-1)) ++reached;
    ::CloseHandle(thread);
  }
  ::CloseHandle(snap);
  return reached;
}

std::wstring KeptText(HWND hwnd) {
  wchar_t buffer[1024] = {};
  const int n = ::InternalGetWindowText(hwnd, buffer, 1024);
  return std::wstring(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

HWND ChildWithId(HWND parent, int id) { return ::GetDlgItem(parent, id); }

}  // namespace

// hold-when --class C --control ID --text TEXT [--timeout MS]: waits for a top-level window of
// class C, then holds its program still at the first moment its control ID reads TEXT: it suspends
// the program, reads the control, and resumes it to look again a millisecond later when the text
// is not there yet. Prints {"waiting": true} first, then {"held": PID, "hwnd": H, "texts": {...}}
// with the texts of every child control as they stand while the program is held.
int CmdHoldWhen(const Args& a) {
  const auto cls = a.Get(L"--class");
  const auto control = a.Get(L"--control");
  const auto text = a.Get(L"--text");
  if (!cls || !control || !text) return Usage(L"hold-when --class C --control ID --text TEXT [--timeout MS]");
  Emit(Json().Bool("waiting", true));
  const DWORD timeout = TimeoutOf(a, 10000);
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND window = ::FindWindowW(cls->c_str(), nullptr)) {
      DWORD pid = 0;
      ::GetWindowThreadProcessId(window, &pid);
      if (EachThread(pid, true) > 0) {
        HWND target = ChildWithId(window, static_cast<int>(ToInt(*control)));
        if (target != nullptr && KeptText(target) == *text) {
          Json texts;
          for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
            texts.Str(std::to_string(::GetDlgCtrlID(child)).c_str(), KeptText(child));
          Emit(Json().Int("held", pid).Int("hwnd", HwndValue(window)).Raw("texts", texts.Text()));
          return 0;
        }
        (void)EachThread(pid, false);
      }
    }
    if (::GetTickCount() - start >= timeout) return Fail("not-found", *cls);
    ::Sleep(1);
  }
}

// resume PID: lets a program held by hold-when run on. Prints {"resumed": PID, "threads": N}.
int CmdResume(const Args& a) {
  if (a.positional.empty()) return Usage(L"resume PID");
  const DWORD pid = static_cast<DWORD>(ToInt(a.positional[0], 10));
  const int threads = EachThread(pid, false);
  if (threads == 0) return Fail("no-process", a.positional[0]);
  Emit(Json().Int("resumed", pid).Int("threads", threads));
  return 0;
}

}  // namespace probe
