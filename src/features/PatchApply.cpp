#include "features/PatchApply.h"

#include <algorithm>
#include <map>

namespace ravkit::features {

std::vector<PatchRun> ComposePatch(const PatchToggle& toggle, bool on, GameAccess& game) {
  // Address to byte; a later site overwrites the bytes it shares with an earlier one.
  std::map<uint32_t, uint8_t> bytes;
  for (const PatchSite& site : toggle.sites) {
    const auto address = static_cast<uint32_t>(game.ParseHexAddress(site.addressText));
    const uint32_t value = on ? site.onValue : site.offValue;
    for (uint32_t i = 0; i < 4; ++i) bytes[address + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  std::vector<PatchRun> runs;
  uint32_t next = 0;
  for (const auto& [address, byte] : bytes) {
    if (runs.empty() || address != next) runs.push_back({static_cast<int32_t>(address), {}});
    runs.back().bytes.push_back(byte);
    next = address + 1;
  }
  return runs;
}

namespace {

// The game's bytes where `like` lies; nothing when any run cannot be read.
std::optional<std::vector<PatchRun>> ReadRuns(const std::vector<PatchRun>& like, uint32_t handle, GameAccess& game) {
  std::vector<PatchRun> read = like;
  for (PatchRun& run : read)
    if (!game.ReadBytes(handle, run.address, run.bytes)) return std::nullopt;
  return read;
}

bool SameBytes(const std::vector<PatchRun>& a, const std::vector<PatchRun>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const PatchRun& x, const PatchRun& y) { return x.address == y.address && x.bytes == y.bytes; });
}

// Every run lies in the game's own code. Unknown counts as no: the process could not be asked.
game::CodePlace PlaceOfRuns(const std::vector<PatchRun>& runs, uint32_t handle, GameAccess& game) {
  for (const PatchRun& run : runs) {
    const game::CodePlace place = game.PlaceOfCode(handle, run.address, static_cast<uint32_t>(run.bytes.size()));
    if (place != game::CodePlace::GameCode) return place;
  }
  return game::CodePlace::GameCode;
}

// Every run written, each with one write; true when all of them landed.
bool WriteRuns(const std::vector<PatchRun>& runs, uint32_t handle, GameAccess& game) {
  bool all = true;
  for (const PatchRun& run : runs) all = game.WriteCode(handle, run.address, run.bytes) && all;
  return all;
}

}  // namespace

bool ApplyPatch(const PatchToggle& toggle, bool on, PatchKeep& keep, GameAccess& game) {
  const uint32_t handle = game.ProcessHandle();
  if (keep.processHandle != handle) keep = PatchKeep{handle, {}, false};
  const std::vector<PatchRun> patched = ComposePatch(toggle, true, game);

  // Failures are silent by design (docs/behaviour.md: errors): the next click tries again.
  if (on) {
    switch (PlaceOfRuns(patched, handle, game)) {
      case game::CodePlace::GameCode: break;
      case game::CodePlace::Unknown: return true;  // no game, or an ended one: nothing to write into
      case game::CodePlace::Elsewhere: return false;
    }
    if (keep.original.empty()) {
      std::optional<std::vector<PatchRun>> own = ReadRuns(patched, handle, game);
      if (!own) return true;  // not readable: nothing could be kept, so nothing is written
      keep.original = SameBytes(*own, patched) ? ComposePatch(toggle, false, game) : std::move(*own);
    }
    keep.onWritten = WriteRuns(patched, handle, game);
    return true;
  }

  if (!keep.onWritten) return true;  // the game holds its own code
  keep.onWritten = false;
  const std::optional<std::vector<PatchRun>> now = ReadRuns(patched, handle, game);
  // Changed by the game or another program since: its bytes are not ours to replace.
  if (!now || !SameBytes(*now, patched)) return true;
  (void)WriteRuns(keep.original, handle, game);
  return true;
}

void OnPatchClick(const PatchToggle& toggle, PatchKeep& keep, WindowControls& controls, GameAccess& game) {
  if (!ApplyPatch(toggle, controls.IsChecked(toggle.checkBox), keep, game)) controls.SetChecked(toggle.checkBox, false);
}

bool OnPatchHotkey(const PatchToggle& toggle, PatchKeep& keep, WindowControls& controls, GameAccess& game) {
  const bool on = !controls.IsChecked(toggle.checkBox);
  controls.SetChecked(toggle.checkBox, on);
  OnPatchClick(toggle, keep, controls, game);
  return controls.IsChecked(toggle.checkBox);
}

}  // namespace ravkit::features
