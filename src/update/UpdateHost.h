// The update server's "host[:port]", fixed when the program is built.
#pragma once

#include <string_view>

namespace ravkit::update {

std::string_view UpdateHost();

}  // namespace ravkit::update
