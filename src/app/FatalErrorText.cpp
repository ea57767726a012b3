/*
 * Builds the fatal report's text, leaving out the line of a part that was not given.
 */
#include "app/FatalError.h"

#include "base/Texts.h"

namespace ravkit::app {

std::string FatalErrorText(std::optional<int> code, std::string_view message) {
  std::string out = text::kErrorHead;
  // Tests presence, not value: a code of 0 still gets its line.
  if (code) {
    out += text::kErrorCodePrefix;
    out += std::to_string(*code);
    out += "\r\n\r\n";
  }
  if (!message.empty()) {
    out += text::kErrorMessagePrefix;
    out += message;
    out += "\r\n";
  }
  return out;
}

}  // namespace ravkit::app
