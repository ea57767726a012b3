#include "base/ProgramVersion.h"

// The build may set another number, such as a newer test build that updates are proven with.
#ifndef RAVKIT_PROGRAM_VERSION
#define RAVKIT_PROGRAM_VERSION 3.2
#endif

namespace ravkit {

extern const double ProgramVersion = RAVKIT_PROGRAM_VERSION;

}  // namespace ravkit
