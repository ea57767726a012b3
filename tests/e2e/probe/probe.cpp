// probe.exe: does what a user does to a window and reports what a user sees, as JSON lines.
// One command per run: `probe <command> [arguments]`, or many: `probe serve` (see Serve). Texts
// are read through the wide functions, so the system converts GBK window texts; the output is pure
// ASCII JSON with \u escapes.
// Exit code 0 on success, 1 when a window or process was not found in time, 2 on bad usage.
#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "probe/ProbeArgs.h"
#include "probe/ProbeCommands.h"
#include "probe/ProbeOutput.h"

namespace {

using namespace probe;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Command { const wchar_t* name; int (*run)(const Args&); const wchar_t* usage; };
constexpr Command kCommands[] = {
    {L"find-window", CmdFindWindow, L"[--title T [--contains]] [--class C] [--pid P] [--not HWND]... [--all] [--hidden] [--controls] [--timeout MS]"},
    {L"windows", CmdWindows, L"[--title T] [--class C] [--pid P] [--hidden]"},
    {L"window", CmdWindow, L"HWND"},
    {L"wait-gone", CmdWaitGone, L"HWND [--timeout MS]"},
    {L"controls", CmdControls, L"HWND"},
    {L"watch", CmdWatch, L"HWND|--title T|--class C [--pid P] [--control ID] [--duration MS] [--interval MS] [--until TEXT]"},
    {L"dialog", CmdDialog, L"--title T [--class C] [--pid P] [--timeout MS]"},
    {L"answer", CmdAnswer, L"--title T --button TEXT [--mouse] [--pid P] [--timeout MS]"},
    {L"click", CmdClick, L"HWND [--right] [--double]"},
    {L"mouse", CmdMouse, L"X Y [--right] [--double] [--hwnd H]"},
    {L"move", CmdMove, L"X Y"},
    {L"key", CmdKey, L"VK [--hwnd H] [--shift] [--ctrl] [--alt]"},
    {L"hold-hotkey", CmdHoldHotkey, L"VK MS [--shift] [--ctrl] [--alt]"},
    {L"set-text", CmdSetText, L"HWND TEXT"},
    {L"close", CmdClose, L"HWND"},
    {L"focus", CmdFocus, L"HWND"},
    {L"place", CmdPlace, L"HWND X Y"},
    {L"fonts", CmdFonts, L"HWND"},
    {L"icons", CmdIcons, L"HWND"},
    {L"code-page", CmdCodePage, L"HWND"},
    {L"popup-menu", CmdPopupMenu, L"[--timeout MS]"},
    {L"menu-choose", CmdMenuChoose, L"TEXT [TEXT...] [--timeout MS]"},
    {L"pixel", CmdPixel, L"X Y"},
    {L"pixels", CmdPixels, L"X Y W H"},
    {L"screen", CmdScreen, L""},
    {L"processes", CmdProcesses, L""},
    {L"kill", CmdKill, L"PID [EXITCODE]"},
    {L"read-mem", CmdReadMem, L"PID|NAME ADDR(hex) LEN"},
    {L"write-mem", CmdWriteMem, L"PID|NAME ADDR(hex) HEXBYTES"},
    {L"hold", CmdHold, L"PATH MS [--when-made]"},
    {L"open-for-writing", CmdOpenForWriting, L"PATH"},
    {L"short-name", CmdShortName, L"PATH"},
    {L"attributes", CmdAttributes, L"PATH"},
    {L"handles", CmdHandles, L"PID"},
    {L"responding", CmdResponding, L"HWND"},
    {L"hold-when", CmdHoldWhen, L"--class C --control ID --text TEXT [--timeout MS]"},
    {L"resume", CmdResume, L"PID"},
    {L"messages", CmdMessages, L"HWND [--duration MS] [--timeout MS]"},
};

// Runs one command: argv[0] is the program, argv[1] the command's name.
int RunCommand(int argc, wchar_t** argv, bool serving) {
  if (argc < 2) return Usage(L"probe COMMAND [ARGS]");
  const std::wstring name = argv[1];
  for (const Command& c : kCommands) {
    if (name != c.name) continue;
    const Args args = ParseArgs(argc, argv, 2);
    // --desktop NAME: look at the windows of another desktop, such as one that
    // `wine explorer /desktop=NAME,WxH program` made.
    if (const auto desktop = args.Get(L"--desktop")) {
      // A thread's desktop cannot be set back reliably: a served command would leave it behind.
      if (serving) return Usage(L"--desktop is not served: run the probe once for it");
      HDESK handle = nullptr;
      PollUntil(TimeoutOf(args, 5000), [&] {
        handle = ::OpenDesktopW(desktop->c_str(), 0, FALSE, GENERIC_ALL);
        return handle != nullptr;
      });
      if (handle == nullptr || !::SetThreadDesktop(handle)) return Fail("no-desktop", *desktop);
    }
    return c.run(args);
  }
  std::wstring all = L"serve (commands from standard input)\n";
  for (const Command& c : kCommands) all += std::wstring(c.name) + L" " + c.usage + L"\n";
  return Usage(L"unknown command " + name + L"; commands:\n" + all);
}

// One argument of a served line: "x", then the hexadecimal digits of its UTF-8 bytes (so that an
// empty argument is a word too).
std::optional<std::wstring> FromHexUtf8(const std::string& word) {
  if (word.empty() || word[0] != 'x' || word.size() % 2 != 1) return std::nullopt;
  const std::string hex = word.substr(1);
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  if (bytes.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return out;
}

// `probe serve`: runs commands read from standard input until it closes, one per line, each
// argument written as "x" and the hexadecimal digits of its UTF-8 bytes, separated by spaces. After a
// command's own lines comes {"probe_exit": CODE}. The harness keeps one served probe for a whole
// session, because starting a Wine program costs far more than most commands take.
int Serve() {
  HANDLE in = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char chunk[4096];
  for (;;) {
    std::size_t end;
    while ((end = pending.find('\n')) == std::string::npos) {
      DWORD got = 0;
      if (!::ReadFile(in, chunk, sizeof chunk, &got, nullptr) || got == 0) return 0;
      pending.append(chunk, got);
    }
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::wstring> words{L"probe"};
    bool ok = true;
    std::size_t start = 0;
    while (ok && start < line.size()) {
      std::size_t space = line.find(' ', start);
      if (space == std::string::npos) space = line.size();
      if (space > start) {
        const auto word = FromHexUtf8(line.substr(start, space - start));
        if (word) words.push_back(*word);
        else ok = false;
      }
      start = space + 1;
    }
    int code = 2;
    if (!ok) {
      code = Usage(L"a served line holds arguments as x + hexadecimal UTF-8, separated by spaces");
    } else {
      std::vector<wchar_t*> argv;
      for (std::wstring& w : words) argv.push_back(w.data());
      code = RunCommand(static_cast<int>(argv.size()), argv.data(), true);
    }
    Emit(Json().Int("probe_exit", code));
  }
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  if (argv == nullptr || argc < 2) return Usage(L"probe COMMAND [ARGS]");
  if (std::wstring(argv[1]) == L"serve") return Serve();
  return RunCommand(argc, argv, false);
}
