// The program's own version number: shown by the version line and compared by the update check.
// Fixed when the executable is linked (ProgramVersion.cpp is compiled once per executable).
#pragma once

namespace ravkit {

extern const double ProgramVersion;

}  // namespace ravkit
