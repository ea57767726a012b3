#include "app/Operations.h"

// Replaced by the update check.
namespace ravkit::update {
void CheckForUpdate() {}
void ReleaseManifestDocument() {}
}  // namespace ravkit::update
