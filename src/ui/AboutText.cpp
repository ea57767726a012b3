#include "ui/AboutText.h"

#include <cstdio>

#include "base/Texts.h"

namespace ravkit::ui {

std::string VersionLabelText(double version) {
  char number[64] = {};
#ifdef _WIN32
  // The system's own formatter (msvcrt, imported anyway): the runtime's C99 one that std::snprintf
  // stands for here would add about 17 KiB of number formatting for this one line.
  (void)_snprintf(number, sizeof number - 1, "%.13g", version);
#else
  (void)std::snprintf(number, sizeof number, "%.13g", version);
#endif
  return std::string(text::kVersionPrefix) + number;
}

std::string AboutFirstFormText() {
  return std::string(text::kAboutMaker) + "\r\n\r\n" + text::kAboutContact;
}

std::string AboutCountdownText(int count) {
  return std::string(text::kAboutMaker) + "   (" + std::to_string(count) + ")\r\n\r\n" + text::kAboutContact;
}

}  // namespace ravkit::ui
