// The fatal error report: a message box titled "错误", then the program ends with exit code -1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravkit::app {

// The report's text: head, then the code line when there is a code, then the message line.
std::string FatalErrorText(std::optional<int> code, std::string_view message);

}  // namespace ravkit::app
