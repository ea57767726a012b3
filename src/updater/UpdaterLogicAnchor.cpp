// Keeps the Updater's portable library non-empty until its first module lands.
namespace ravkit::updater {
int UpdaterLogicAnchor() { return 0; }
}  // namespace ravkit::updater
