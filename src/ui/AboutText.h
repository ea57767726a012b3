// The texts of the version line and of the About box. Portable.
#pragma once

#include <string>

namespace ravkit::ui {

// "版本号：" followed by the version in the "%.13g" form, such as 版本号：3.2.
std::string VersionLabelText(double version);

// Maker line, empty line, contact line, joined by CR LF.
std::string AboutFirstFormText();

// Maker line with "   (count)", an empty line, then the contact line.
std::string AboutCountdownText(int count);

}  // namespace ravkit::ui
