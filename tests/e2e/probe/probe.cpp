// probe.exe: does what a user does to a window and reports what a user sees, as JSON lines.
// One command per run: `probe <command> [arguments]`. Texts are read through the wide functions,
// so the system converts GBK window texts; the output is pure ASCII JSON with \u escapes.
// Exit code 0 on success, 1 when a window or process was not found in time, 2 on bad usage.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"

namespace {

using namespace probe;

struct Command { const wchar_t* name; int (*run)(const Args&); const wchar_t* usage; };
constexpr Command kCommands[] = {
    {L"find-window", CmdFindWindow, L"[--title T [--contains]] [--class C] [--pid P] [--not HWND]... [--all] [--hidden] [--controls] [--timeout MS]"},
    {L"windows", CmdWindows, L"[--title T] [--class C] [--pid P] [--hidden]"},
    {L"window", CmdWindow, L"HWND"},
    {L"wait-gone", CmdWaitGone, L"HWND [--timeout MS]"},
    {L"controls", CmdControls, L"HWND"},
    {L"watch", CmdWatch, L"HWND [--control ID] [--duration MS] [--interval MS] [--until TEXT]"},
    {L"dialog", CmdDialog, L"--title T [--class C] [--pid P] [--timeout MS]"},
    {L"answer", CmdAnswer, L"--title T --button TEXT [--mouse] [--pid P] [--timeout MS]"},
    {L"click", CmdClick, L"HWND [--right] [--double]"},
    {L"mouse", CmdMouse, L"X Y [--right] [--double] [--hwnd H]"},
    {L"move", CmdMove, L"X Y"},
    {L"key", CmdKey, L"VK [--hwnd H] [--shift] [--ctrl] [--alt]"},
    {L"set-text", CmdSetText, L"HWND TEXT"},
    {L"close", CmdClose, L"HWND"},
    {L"focus", CmdFocus, L"HWND"},
    {L"fonts", CmdFonts, L"HWND"},
    {L"icons", CmdIcons, L"HWND"},
    {L"popup-menu", CmdPopupMenu, L"[--timeout MS]"},
    {L"menu-choose", CmdMenuChoose, L"TEXT [TEXT...] [--timeout MS]"},
    {L"pixel", CmdPixel, L"X Y"},
    {L"screen", CmdScreen, L""},
    {L"processes", CmdProcesses, L""},
    {L"kill", CmdKill, L"PID [EXITCODE]"},
    {L"read-mem", CmdReadMem, L"PID|NAME ADDR(hex) LEN"},
    {L"write-mem", CmdWriteMem, L"PID|NAME ADDR(hex) HEXBYTES"},
    {L"version-info", CmdVersionInfo, L"PATH"},
    {L"resources", CmdResources, L"PATH"},
    {L"handles", CmdHandles, L"PID"},
    {L"responding", CmdResponding, L"HWND"},
};

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return Usage(L"probe COMMAND [ARGS]");
  const std::wstring name = argv[1];
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    const Args args = ParseArgs(argc, argv, 2);
    // --desktop NAME: look at the windows of another desktop, such as one that
    // `wine explorer /desktop=NAME,WxH program` made.
    if (const auto desktop = args.Get(L"--desktop")) {
      HDESK handle = nullptr;
      PollUntil(TimeoutOf(args, 5000), [&] {
        handle = ::OpenDesktopW(desktop->c_str(), 0, FALSE, GENERIC_ALL);
        return handle != nullptr;
      });
      if (handle == nullptr || !::SetThreadDesktop(handle)) return Fail("no-desktop", *desktop);
    }
    return c.run(args);
  }
  std::wstring all;
  for (const Command& c : kCommands) all += std::wstring(c.name) + L" " + c.usage + L"\n";
  return Usage(L"unknown command " + name + L"; commands:\n" + all);
}
