// The four global keys, one per check box (MainWindowLayout.h): what a key does and the sound it
// makes. Portable, in this header alone; the window registers the keys and plays the sound.
#pragma once

#include <cstdint>
#include <vector>

#include "base/WindowControls.h"
#include "features/BoxFeatures.h"
#include "game/Game.h"
#include "ui/MainWindowLayout.h"
#include "ui/ToneWave.h"

namespace ravkit::ui {

// The global key registered with `id` (the id of its box's row): the box turned over and its
// feature run as a click would, without a dialog. While a lock's input dialog is open
// (`dialogOpen`) the dialog decides what its lock holds and the key does nothing; any other box
// leaves the keys working. Returns the sound of the key, heard while the game keeps the screen:
// the switch's rising or falling pair while a game is attached, the one low note while none is
// (nothing could be written); none when the key did nothing.
inline const std::vector<uint8_t>* PressBoxKey(int id, bool dialogOpen, features::BoxFeatures& features,
                                               const game::Game& game, WindowControls& controls) {
  if (dialogOpen) return nullptr;
  for (const ChildRow& row : kChildRows) {
    if (row.kind != ChildKind::CheckBox || row.id != id) continue;
    const bool on = features.OnBoxKey(row.box, controls);
    return &KeyTone(on, game.Attached());
  }
  return nullptr;
}

}  // namespace ravkit::ui
