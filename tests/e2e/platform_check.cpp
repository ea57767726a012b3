// platform_check.exe: runs Ravkit's own binding table and CallByAddress under Wine, one
// sub-command per run, and prints what it saw as JSON lines on standard output.
//   lazy            which rows are bound before and after calling OpenEventA, CreateEventA and the
//                   two lstrcpynA rows
//   strtoint TEXT   the program's own hexadecimal conversion (game::ParseHexAddress) of TEXT, with
//                   the rows it bound on the way
//   routes          the program's own folder and its program-up signal to an install, as Ravkit.exe
//                   reads and gives them, with the rows bound before and after each
//   missing         a row naming an export user32.dll lacks: the fatal report, exit code -1
//   missing-nolib   the same with an empty library name (all system libraries are tried)
//   stack           CallByAddress with one argument too few for a standard-call target: code 6
//   stack-row       a table row called with one argument too many: code 6
//   static-race     two threads reach a function-local static at once, while it is being made: it
//                   is made once and both see it made
//   static-again    a function-local static whose making uses itself: the program ends (abort, 3)
//   new-too-much    operator new of more than there is: the program ends (abort, 3)
//   report-fails    a fatal report that itself fails: the process ends at once with -1, the report
//                   run once
//   confined ROOT   the install's file system confined to ROOT (ASCII), which holds a folder "own"
//                   and a link "link" to a folder outside it: each change is tried, and whether it
//                   was made is printed
// Ends as the program itself does: a failure through its fatal report, otherwise by finishing the
// run and returning from the entry.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CheckOutput.h"
#include "app/Program.h"
#include "base/ApiBindingTable.h"
#include "base/CallByAddress.h"
#include "base/ProgramServices.h"
#include "game/GameMemory.h"
#include "install/InstallLock.h"
#include "install/Win32TreeFileSystem.h"

namespace {

using namespace ravkit;

using checks::PrintLine;
using checks::Quoted;

std::string BoundRows() {
  std::string list = "[";
  for (const base::ApiRow& row : base::kApiRows) {
    if (!base::IsApiBound(static_cast<base::Api>(row.index))) continue;
    if (list.size() > 1) list += ", ";
    list += std::to_string(row.index);
  }
  return list + "]";
}

std::wstring ModulePath(void* module) {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(static_cast<HMODULE>(module), path, MAX_PATH);
  return path;
}

// Binds a copy of a table row into a slot of our own, so that the module it was found in shows.
void ShowBinding(base::Api which, std::initializer_list<uint32_t> args) {
  const base::ApiRow& row = base::kApiRows[static_cast<std::size_t>(which)];
  base::BoundRow slot;
  const uint32_t result = base::CallBoundRow(row, slot, args);
  PrintLine("{\"binding\": " + std::to_string(row.index) + ", \"library\": " + Quoted(std::string(row.library)) +
        ", \"export\": " + Quoted(std::string(row.exportName)) + ", \"module\": " + checks::QuotedWide(ModulePath(slot.module)) +
        ", \"result\": " + std::to_string(result) + "}");
  ::FreeLibrary(static_cast<HMODULE>(slot.module));
}

void Lazy() {
  PrintLine("{\"bound_before\": " + BoundRows() + "}");
  constexpr uint32_t kEventAllAccess = 0x1F0003;
  const wchar_t* eventName = L"RavkitPlatformCheckNoSuchEvent";

  const uint32_t opened = base::CallApi(base::Api::OpenEventW, kEventAllAccess, 0, eventName);
  PrintLine("{\"row\": 6, \"result\": " + std::to_string(opened) + "}");

  static char text[] = "0x1A2B";
  const uint32_t textAddress = base::CallApi(base::Api::LstrcpynText, text, text, 0);
  PrintLine("{\"row\": 2, \"argument\": " + std::to_string(reinterpret_cast<uintptr_t>(text)) +
        ", \"result\": " + std::to_string(textAddress) + ", \"text\": " + Quoted(text) + "}");

  static int32_t variable = 1234;
  const uint32_t variableAddress = base::CallApi(base::Api::LstrcpynInt, &variable, &variable, 0);
  PrintLine("{\"row\": 3, \"argument\": " + std::to_string(reinterpret_cast<uintptr_t>(&variable)) +
        ", \"result\": " + std::to_string(variableAddress) + ", \"value\": " + std::to_string(variable) + "}");

  PrintLine("{\"bound_after\": " + BoundRows() + "}");

  ShowBinding(base::Api::OpenEventW, {kEventAllAccess, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(eventName))});
  ShowBinding(base::Api::CreateEventW, {0, 0, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(eventName))});
}

// The conversion every address of the features goes through, as Ravkit.exe runs it: shlwapi's
// StrToIntExA found through the LoadLibraryA and GetProcAddress rows and called by CallByAddress
// with the addresses the two lstrcpyn rows hand back, through the CallWindowProcW row. The rows bound before and after show the path it took.
void StrToInt(const std::string& input) {
  const std::string before = BoundRows();
  const int32_t value = game::ParseHexAddress(input);
  PrintLine("{\"text\": " + Quoted(input) + ", \"value\": " + std::to_string(value) + ", \"bound_before\": " + before +
        ", \"bound_after\": " + BoundRows() + "}");
}

// The program's own path is read wide and converted by nothing; its program-up event is opened
// through the table's row (6), never around it: the rows bound after each step show the way each
// took.
void Routes() {
  PrintLine("{\"bound_before\": " + BoundRows() + "}");
  const std::wstring folder = base::ProgramDirectory();
  PrintLine("{\"folder\": " + checks::QuotedWide(folder) + ", \"bound\": " + BoundRows() + "}");
  // An install's signal for this folder, named in the environment as an install names it (ASCII).
  const std::string name = install::ProgramUpEventName(folder) + "-" + std::to_string(::GetCurrentProcessId());
  const std::wstring wideName(name.begin(), name.end());
  const HANDLE up = ::CreateEventW(nullptr, TRUE, FALSE, wideName.c_str());
  (void)::SetEnvironmentVariableW(install::kProgramUpVariable, wideName.c_str());
  app::SayProgramIsUp();
  const bool said = up != nullptr && ::WaitForSingleObject(up, 0) == WAIT_OBJECT_0;
  PrintLine(std::string("{\"said\": ") + (said ? "true" : "false") + ", \"bound_after\": " + BoundRows() + "}");
  if (up != nullptr) ::CloseHandle(up);
}

// Takes two arguments and, as a standard-call function, removes both from the stack.
uint32_t __stdcall TakesTwo(uint32_t a, uint32_t b) { return a + b; }

void Missing(std::string_view library) {
  static const base::ApiRow row{99, library, "NoSuchExport"};
  base::BoundRow slot;
  PrintLine("{\"calling\": \"NoSuchExport\"}");
  base::CallBoundRow(row, slot, {});
  PrintLine("{\"returned\": true}");
}

void Stack() {
  const uint32_t one[1] = {1};
  PrintLine("{\"calling\": \"TakesTwo\"}");
  const uint32_t r = base::CallByAddress(reinterpret_cast<uintptr_t>(&TakesTwo), one, 1, 0);
  PrintLine("{\"returned\": " + std::to_string(r) + "}");
}

void StackRow() {
  PrintLine("{\"calling\": \"CloseHandle\"}");
  const uint32_t r = base::CallApi(base::Api::CloseHandle, 0, 0);
  PrintLine("{\"returned\": " + std::to_string(r) + "}");
}

// A report whose own work fails (as a binding that cannot be made would, while the box is shown).
class FailingReport final : public base::FatalReport {
 public:
  void Report(std::optional<int>, std::string_view message) override {
    PrintLine("{\"reporting\": " + Quoted(std::string(message)) + "}");
    base::ReportFatalError(std::nullopt, "inside the report");
  }
};

void ReportFails() {
  static FailingReport report;
  base::SetFatalReport(&report);
  base::ReportFatalError(std::nullopt, "first");
}

// The function-local statics of the programs are made under the runtime's guard, which this
// project provides (src/platform/LeanRuntime.cpp).
LONG g_makings = 0;

struct SlowToMake {
  SlowToMake() : number(::InterlockedIncrement(&g_makings)) { ::Sleep(300); }
  LONG number;
};

LONG ReachSlowStatic() {
  static const SlowToMake made;
  return made.number;
}

DWORD WINAPI ReachFromThread(void* seen) {
  *static_cast<LONG*>(seen) = ReachSlowStatic();
  return 0;
}

void StaticRace() {
  LONG seenByThread = 0;
  HANDLE thread = ::CreateThread(nullptr, 0, ReachFromThread, &seenByThread, 0, nullptr);
  ::Sleep(50);  // the thread is making it, most often; either way only one making may happen
  const LONG seenHere = ReachSlowStatic();
  ::WaitForSingleObject(thread, INFINITE);
  ::CloseHandle(thread);
  PrintLine("{\"makings\": " + std::to_string(g_makings) + ", \"here\": " + std::to_string(seenHere) +
            ", \"thread\": " + std::to_string(seenByThread) + "}");
}

int MadeFromItself();
struct MadeFromItselfHolder {
  MadeFromItselfHolder() : value(MadeFromItself() + 1) {}
  int value;
};
int MadeFromItself() {
  static const MadeFromItselfHolder holder;
  return holder.value;
}

void StaticAgain() {
  PrintLine("{\"making\": true}");
  PrintLine("{\"value\": " + std::to_string(MadeFromItself()) + "}");
}

void NewTooMuch() {
  PrintLine("{\"asking\": true}");
  volatile std::size_t size = static_cast<std::size_t>(-1) - 4096;  // more than the address space
  void* memory = ::operator new(size);
  PrintLine("{\"got\": " + std::to_string(memory != nullptr) + "}");
}

void PrintMade(const char* change, bool made) {
  PrintLine(std::string("{\"change\": ") + Quoted(change) + ", \"made\": " + (made ? "true" : "false") + "}");
}

void Confined(const std::string& ascii) {
  const std::wstring root(ascii.begin(), ascii.end());
  install::Win32TreeFileSystem files;
  files.ConfineTo(root);
  const std::wstring own = root + L"\\own";
  const std::wstring link = root + L"\\link";
  PrintMade("create-own", files.CreateFolder(own + L"\\made"));
  PrintMade("create-through-link", files.CreateFolder(link + L"\\made"));
  PrintMade("append-own", files.AppendLine(own + L"\\journal.txt", "new\tx"));
  PrintMade("append-through-link", files.AppendLine(link + L"\\journal.txt", "new\tx"));
  PrintMade("copy-through-link", files.CopyFileOver(own + L"\\journal.txt", link + L"\\copied.txt"));
  PrintMade("move-through-link", files.MoveFileOver(own + L"\\journal.txt", link + L"\\moved.txt"));
  PrintMade("move-through-dots", files.MoveFileOver(own + L"\\journal.txt", own + L"\\..\\link\\moved.txt"));
  PrintMade("move-out-of-link", files.MoveFileOver(link + L"\\victim.txt", own + L"\\taken.txt"));
  PrintMade("remove-through-link", files.RemoveFile(link + L"\\victim.txt"));
  PrintMade("remove-tree-through-link", files.RemoveTree(link + L"\\sub"));
  PrintMade("create-outside", files.CreateFolder(root + L"\\..\\outside-made"));
  PrintMade("move-through-own-dots", files.MoveFileOver(own + L"\\journal.txt", own + L"\\made\\..\\made\\journal.txt"));
  PrintMade("remove-own", files.RemoveFile(own + L"\\made\\journal.txt"));
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  static app::Program program;  // no window is made; the report ends it like the program's
  app::ProgramFatalReport fatalReport(program);
  const std::string line = commandLine != nullptr ? commandLine : "";
  const std::size_t space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  if (command == "lazy") Lazy();
  else if (command == "strtoint") StrToInt(argument);
  else if (command == "routes") Routes();
  else if (command == "missing") Missing("user32.dll");
  else if (command == "missing-nolib") Missing("");
  else if (command == "stack") Stack();
  else if (command == "stack-row") StackRow();
  else if (command == "static-race") StaticRace();
  else if (command == "report-fails") ReportFails();
  else if (command == "confined") Confined(argument);
  else if (command == "static-again" || command == "new-too-much") {
    // abort's message goes to standard error, not into a box that would wait for a click (the
    // runtime's choice for a windowed program).
    _set_error_mode(_OUT_TO_STDERR);
    if (command == "static-again") StaticAgain();
    else NewTooMuch();
  }
  else {
    PrintLine("{\"error\": \"usage\", \"detail\": " + Quoted(command) + "}");
    app::FinishRun(program);
    return 2;
  }
  app::FinishRun(program);
  return 0;
}
