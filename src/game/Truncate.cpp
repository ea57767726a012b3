#include <cfenv>
#include <cmath>

#include "game/GameMemory.h"

namespace ravkit::game {

int64_t TruncateToInt64(double x) {
  // The conversion rounds by the mode in force, so the mode is switched around it alone. The
  // volatile input and output pin the conversion between the two mode changes.
  const int saved = std::fegetround();
  volatile double input = x;
  std::fesetround(FE_TOWARDZERO);
  volatile long long result = std::llrint(input);
  std::fesetround(saved);
  return static_cast<int64_t>(result);
}

}  // namespace ravkit::game
