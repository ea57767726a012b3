// game_check.exe: runs Ravkit's own game primitives under Wine, one sub-command per run, and
// prints what they gave as JSON lines on standard output.
//   hex TEXT...           ParseHexAddress of each text
//   read PID ADDR         ReadGameInt32 through a handle opened as the attachment opens it (PID 0: handle 0)
//   write PID ADDR VALUE  WriteGameInt32 the same way
//   processes             TakeProcessList and IsProcessRunning("Game.exe", true)
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CheckOutput.h"
#include "base/ApiBindingTable.h"
#include "game/GameMemory.h"
#include "game/GameProcesses.h"

namespace {

using namespace ravkit;

using checks::PrintLine;
using checks::Quoted;

uint32_t OpenGame(const std::string& pid) {
  const unsigned long id = std::strtoul(pid.c_str(), nullptr, 10);
  if (id == 0) return 0;
  return base::CallApi(base::Api::OpenProcess, 0x1F0FFF, 0, static_cast<uint32_t>(id));
}

int32_t Address(const std::string& hex) { return static_cast<int32_t>(std::strtoul(hex.c_str(), nullptr, 16)); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  if (args.empty()) return 2;
  const std::string& command = args[0];
  if (command == "hex") {
    for (std::size_t i = 1; i < args.size(); ++i) {
      PrintLine("{\"text\": " + Quoted(args[i]) + ", \"value\": " + std::to_string(game::ParseHexAddress(args[i])) + "}");
    }
  } else if (command == "read" && args.size() == 3) {
    const uint32_t handle = OpenGame(args[1]);
    PrintLine("{\"handle\": " + std::to_string(handle) + ", \"value\": " +
          std::to_string(game::ReadGameInt32(handle, Address(args[2]))) + "}");
  } else if (command == "write" && args.size() == 4) {
    const uint32_t handle = OpenGame(args[1]);
    const bool ok = game::WriteGameInt32(handle, Address(args[2]), static_cast<int32_t>(std::strtol(args[3].c_str(), nullptr, 10)));
    PrintLine("{\"handle\": " + std::to_string(handle) + ", \"ok\": " + (ok ? "true" : "false") + "}");
  } else if (command == "processes") {
    const std::vector<game::ProcessRecord> list = game::TakeProcessList();
    std::string names = "[";
    for (const game::ProcessRecord& r : list) {
      if (names.size() > 1) names += ", ";
      names += "{\"pid\": " + std::to_string(r.processId) + ", \"name\": " + checks::QuotedWide(r.exeName) + "}";
    }
    PrintLine("{\"count\": " + std::to_string(list.size()) + ", \"records\": " + names + "], \"game_running\": " +
          (game::IsProcessRunning(L"Game.exe", true) ? "true" : "false") + "}");
  } else {
    return 2;
  }
  return 0;
}
