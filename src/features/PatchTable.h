// The two code patches: each an ordered list of four-byte sites with an on and an off value.
// Sites are composed in list order and neighbours may overlap, so the later site decides the
// shared bytes: the order is part of the data.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/WindowControls.h"

namespace ravkit::features {

struct PatchSite {
  std::string_view addressText;  // hexadecimal, converted at every write
  uint32_t onValue;
  uint32_t offValue;
};

struct PatchToggle {
  CheckBox checkBox;
  std::span<const PatchSite> sites;
};

//                                         address   on value    off value
inline constexpr std::array<PatchSite, 5> kPowerLoadZeroSites{{
    {"4E3A3E", 0x52D486C7, 0x52D486C7},
    {"4E3A42", 0x00000000, 0x8B660000},
    {"4E3A46", 0x00000000, 0x053B6601},
    {"4E3A48", 0x90909090, 0x90909090},  // two bytes into the previous site, and decides them
    {"4E3A4C", 0x11759090, 0x11759090},
}};

inline constexpr std::array<PatchSite, 3> kFastBuildSites{{
    {"4B8E87", 0x362446C7, 0xA1245689},
    {"4B8E8A", 0x00000036, 0xA2894CA1},  // shares its first byte with the previous site
    {"4B8E8E", 0x24548B90, 0x24548B00},
}};

inline constexpr PatchToggle PowerLoadZeroPatch{CheckBox::PowerLoad, kPowerLoadZeroSites};
inline constexpr PatchToggle FastBuildPatch{CheckBox::FastBuild, kFastBuildSites};

inline constexpr std::array<const PatchToggle*, 2> kPatchToggles{&PowerLoadZeroPatch, &FastBuildPatch};

}  // namespace ravkit::features
