#include "ui/AboutText.h"

#include <cstdio>

#include "base/Texts.h"

namespace ravkit::ui {

std::string VersionLabelText(double version) {
  char number[64] = {};
  std::snprintf(number, sizeof number, "%.13g", version);
  return std::string(text::kVersionPrefix) + number;
}

std::string AboutFirstFormText() {
  return std::string(text::kAboutMaker) + "\r\n\r\n" + text::kAboutContact;
}

std::string AboutCountdownText(int count) {
  return std::string(text::kAboutMaker) + "   (" + std::to_string(count) + ")\r\n\r\n" + text::kAboutContact;
}

}  // namespace ravkit::ui
