/*
 * Hands out the host text the build sets; without it, compilation stops here.
 */
#include "update/UpdateHost.h"

#ifndef RAVKIT_UPDATE_HOST
#error "RAVKIT_UPDATE_HOST is set by the build (cmake/Settings.cmake)"
#endif

namespace ravkit::update {

std::string_view UpdateHost() { return RAVKIT_UPDATE_HOST; }

}  // namespace ravkit::update
