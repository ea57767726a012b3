// Switching a code patch on and off in the attached game.
//
// On: the toggle's end state (every site in list order, overlaps decided by the later site) lands
// as one write per contiguous range, then the game's instruction cache is flushed, so no game
// thread can run a half-written instruction. Before the first on pass into an attachment the
// range is read and kept: those are the game's own bytes.
// Off: the kept bytes go back, and only while the range still reads as what the on pass wrote.
// An off pass into an attachment that this program never patched writes nothing: the game holds
// its own code. The table's off values are kept instead of the read bytes only when the range
// already reads as the complete on state (left by an earlier run that ended with the patch on).
// An on pass writes only into committed, executable memory of the game's own image: where the
// process says the range is anything else (another program named "Game.exe", a build of the game
// whose image is smaller), nothing is written and the box goes back to unchecked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/WindowControls.h"
#include "features/GameAccess.h"
#include "features/PatchTable.h"

namespace ravkit::features {

// One contiguous run of bytes in the game.
struct PatchRun {
  int32_t address = 0;
  std::vector<uint8_t> bytes;
};

// A toggle's end state for `on`: the sites composed in list order, as contiguous runs in address
// order.
std::vector<PatchRun> ComposePatch(const PatchToggle& toggle, bool on, GameAccess& game);

// What one toggle remembers of the attachment it last wrote into. A process handle names one
// attachment: the session never closes a handle before the program ends, so a restarted game
// always gets a new one.
struct PatchKeep {
  std::optional<uint32_t> processHandle;  // the attachment the rest belongs to
  std::vector<PatchRun> original;         // the game's own bytes; empty: nothing kept yet
  bool onWritten = false;                 // the range holds what this program wrote
};

// The kept bytes of both toggles, for the whole run.
class PatchKeeps {
 public:
  PatchKeep& For(const PatchToggle& toggle) { return keeps_[&toggle]; }

 private:
  std::map<const PatchToggle*, PatchKeep> keeps_;
};

// False when an on pass found the range outside the game's code, and wrote nothing.
bool ApplyPatch(const PatchToggle& toggle, bool on, PatchKeep& keep, GameAccess& game);

// The click handler: a checked box switches the patch on, an unchecked one off. A box whose patch
// has no place in this game is unchecked again.
void OnPatchClick(const PatchToggle& toggle, PatchKeep& keep, WindowControls& controls, GameAccess& game);

// The patch's global key: turns the box over and does what a click does. Returns the new state.
bool OnPatchHotkey(const PatchToggle& toggle, PatchKeep& keep, WindowControls& controls, GameAccess& game);

}  // namespace ravkit::features
