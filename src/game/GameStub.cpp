#include "app/Operations.h"

// Replaced by the game attachment and monitor.
namespace ravkit::game {
void AttachGame(AttachForm) {}
void OnWatchTimer() {}
void OnCompareTimer() {}
void ReleaseProcessList() {}
}  // namespace ravkit::game
