#include "game/GameMemory.h"

#include <windows.h>
#include <psapi.h>

#include <string>

#include "base/ApiBindingTable.h"
#include "base/CallByAddress.h"
#include "game/HexAddressText.h"

namespace ravkit::game {

using base::Api;
using base::CallApi;

int32_t ParseHexAddress(std::string_view text) {
  const std::string toConvert = HexAddressText(text);
  int32_t result = 0;
  // Looked up on every call; the library is never released.
  const uint32_t shlwapi = CallApi(Api::LoadLibraryA, "shlwapi.dll");
  if (shlwapi == 0) return 0;
  const uint32_t strToIntEx = CallApi(Api::GetProcAddress, shlwapi, "StrToIntExA");
  if (strToIntEx == 0) return 0;
  // lstrcpyn with length 0 copies nothing and hands back its first argument: the address.
  const uint32_t args[3] = {
      CallApi(Api::LstrcpynText, toConvert.c_str(), toConvert.c_str(), 0),
      1,  // STIF_SUPPORT_HEX
      CallApi(Api::LstrcpynInt, &result, &result, 0),
  };
  // Its own success flag is not needed: text without digits leaves the result at 0.
  (void)base::CallByAddress(strToIntEx, args, 3, 0);
  return result;
}

bool WriteGameInt32(uint32_t processHandle, int32_t address, int32_t value) {
  uint32_t written = 0;
  return CallApi(Api::WriteProcessMemory, processHandle, static_cast<uint32_t>(address), &value, 4, &written) != 0;
}

int32_t ReadGameInt32(uint32_t processHandle, int32_t address) {
  int32_t buffer = 0;
  uint32_t read = 0;
  const uint32_t ok = CallApi(Api::ReadProcessMemory, processHandle, static_cast<uint32_t>(address), &buffer, 4, &read);
  return ok == 1 ? buffer : -1;
}

bool ReadGameBytes(uint32_t processHandle, int32_t address, std::span<uint8_t> out) {
  uint32_t read = 0;
  const uint32_t ok =
      CallApi(Api::ReadProcessMemory, processHandle, static_cast<uint32_t>(address), out.data(), out.size(), &read);
  return ok != 0 && read == out.size();
}

bool WriteGameCode(uint32_t processHandle, int32_t address, std::span<const uint8_t> bytes) {
  uint32_t written = 0;
  const uint32_t ok = CallApi(Api::WriteProcessMemory, processHandle, static_cast<uint32_t>(address), bytes.data(),
                              bytes.size(), &written);
  if (ok == 0 || written != bytes.size()) return false;
  // Not a row of the binding table: a kernel function every Windows has, imported as such. Its
  // result changes nothing here, the write has landed either way.
  (void)::FlushInstructionCache(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(processHandle)),
                                reinterpret_cast<const void*>(static_cast<uintptr_t>(static_cast<uint32_t>(address))),
                                bytes.size());
  return true;
}

namespace {

// Neither is a row of the binding table: kernel functions every supported Windows has (psapi's
// module list lives in kernel32 as K32EnumProcessModules since Windows 7), imported as such.
class ProcessRegions final : public MemoryRegions {
 public:
  explicit ProcessRegions(uint32_t processHandle)
      : process_(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(processHandle))) {}

  std::optional<uint32_t> ImageBase() override {
    HMODULE first = nullptr;
    DWORD needed = 0;
    // The first module of the list is the exe the process was started from.
    if (!::K32EnumProcessModules(process_, &first, sizeof first, &needed) || first == nullptr) return std::nullopt;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(first));
  }

  std::optional<MemoryRegion> RegionAt(uint32_t address) override {
    MEMORY_BASIC_INFORMATION info{};
    if (::VirtualQueryEx(process_, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), &info,
                         sizeof info) != sizeof info) {
      return std::nullopt;
    }
    MemoryRegion region;
    region.base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.BaseAddress));
    region.size = static_cast<uint32_t>(info.RegionSize);
    region.allocationBase = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.AllocationBase));
    region.state = info.State;
    region.type = info.Type;
    region.protect = info.Protect;
    return region;
  }

 private:
  HANDLE process_;
};

}  // namespace

CodePlace PlaceOfGameCode(uint32_t processHandle, int32_t address, uint32_t size) {
  if (processHandle == 0) return CodePlace::Unknown;
  ProcessRegions regions(processHandle);
  return PlaceOfCode(regions, static_cast<uint32_t>(address), size);
}

}  // namespace ravkit::game
