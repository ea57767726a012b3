// Fills "%s" placeholders of a message, in order. Texts are bytes (GBK), never re-encoded.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ravkit::base {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace ravkit::base
