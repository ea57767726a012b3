// The process names of a snapshot, any units, as the attachment and the watch read them from the
// system's wide records (PROCESSENTRY32W: 260 units, the name up to its NUL, and whatever lies
// after it): the list taken on attaching, the game found in it, and the watch's check by name,
// each held to the rule said simply here.
//
// Byte 0: bit 0 compares with the letter case, bits 1-2 pick the name looked for ("Game.exe", a
// name of the input, or an entry's name with ASCII letters turned by the bits of byte 1). The rest
// is UTF-16 units (little-endian pairs) in pieces, each a length unit and that many units: the name
// looked for, when it comes from the input, then one record per piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/ProcessSnapshot.h"

namespace {

using ravkit::game::ProcessEntry;

constexpr std::size_t kUnits = sizeof(ProcessEntry::exeFile) / sizeof(wchar_t);

class Snapshot final : public ravkit::game::ProcessSnapshot {
 public:
  std::vector<ProcessEntry> entries;
  bool First(ProcessEntry& entry) override {
    next_ = 0;
    return Next(entry);
  }
  bool Next(ProcessEntry& entry) override {
    if (next_ >= entries.size()) return false;
    entry = entries[next_++];
    return true;
  }

 private:
  std::size_t next_ = 0;
};

// A record's name: its units up to the first NUL, at most `limit` of them.
std::wstring_view NameOf(const ProcessEntry& entry, std::size_t limit) {
  const wchar_t* end = std::find(entry.exeFile, entry.exeFile + std::min(limit, kUnits), L'\0');
  return {entry.exeFile, static_cast<std::size_t>(end - entry.exeFile)};
}

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Two names are the same: unit for unit, or, without the letter case, with A-Z read as a-z.
bool Same(std::wstring_view a, std::wstring_view b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](wchar_t x, wchar_t y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ravkit::game;
  if (size < 2) return 0;
  const bool caseSensitive = (data[0] & 1) != 0;
  const int source = (data[0] >> 1) & 3;
  std::vector<wchar_t> units;
  for (std::size_t i = 2; i + 1 < size; i += 2) units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

  std::vector<std::wstring_view> pieces;
  for (std::size_t i = 0; i < units.size();) {
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(units[i]) % (kUnits + 1), units.size() - i - 1);
    pieces.emplace_back(units.data() + i + 1, length);
    i += 1 + length;
  }
  std::wstring sought = L"Game.exe";
  std::size_t firstEntry = 0;
  if (source == 1 && !pieces.empty()) {
    sought = pieces[0];
    firstEntry = 1;
  }
  Snapshot snapshot;
  snapshot.entries.reserve(pieces.size());
  for (std::size_t i = firstEntry; i < pieces.size(); ++i) {
    ProcessEntry entry;
    entry.processId = static_cast<uint32_t>(i * 4);
    std::copy(pieces[i].begin(), pieces[i].end(), entry.exeFile);
    snapshot.entries.push_back(entry);
  }
  if (source >= 2 && !snapshot.entries.empty()) {
    sought = NameOf(snapshot.entries[data[1] % snapshot.entries.size()], 256);
    for (std::size_t i = 0; i < sought.size(); ++i) {
      const wchar_t c = sought[i];
      if (((data[1] >> (i % 8)) & 1) != 0 && c < 0x80 && LowerAscii(c) >= L'a' && LowerAscii(c) <= L'z') {
        sought[i] = static_cast<wchar_t>(c ^ 0x20);
      }
    }
  }

  // The list: one record per entry, in order, up to its bound; each name read up to its NUL.
  const std::vector<ProcessRecord> list = CollectProcessList(snapshot);
  if (list.size() != std::min(snapshot.entries.size(), kProcessListCapacity)) __builtin_trap();
  const ProcessRecord* game = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].processId != snapshot.entries[i].processId) __builtin_trap();
    if (list[i].exeName != NameOf(snapshot.entries[i], kUnits)) __builtin_trap();
    if (game == nullptr && list[i].exeName == L"Game.exe") game = &list[i];
  }
  // The game is the first record named exactly "Game.exe".
  if (FindGameRecord(list) != game) __builtin_trap();

  // The watch: some record's name (at most 256 units of it) is the one looked for.
  bool any = false;
  for (const ProcessEntry& entry : snapshot.entries) any = any || Same(NameOf(entry, 256), sought, caseSensitive);
  if (AnyProcessNamed(snapshot, sought, caseSensitive) != any) __builtin_trap();

  // The comparison of two names alone.
  const std::wstring_view other = pieces.empty() ? std::wstring_view() : pieces.back();
  for (const bool withCase : {true, false}) {
    if (ProcessNamesEqual(sought, other, withCase) != Same(sought, other, withCase)) __builtin_trap();
    if (ProcessNamesEqual(other, sought, withCase) != ProcessNamesEqual(sought, other, withCase)) __builtin_trap();
    if (!ProcessNamesEqual(sought, sought, withCase)) __builtin_trap();
  }
  return 0;
}
