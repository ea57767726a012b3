# Build settings. Everything the programs need from outside is fixed here, at build time.
set(RAVKIT_UPDATE_HOST "update.ravkit.example" CACHE STRING "Host (and optional :port) of the update server")
set(RAVKIT_UPDATE_PUBKEY "" CACHE FILEPATH "PEM file with the publisher's ECDSA P-256 public key (openssl ec -pubout)")
set(RAVKIT_PROGRAM_VERSION 3.2 CACHE STRING "The program's version number: its version line, the update check's own number, the Updater's floor")
set(RAVKIT_UPDATE_MAX_MB 512 CACHE STRING "Largest download the Updater accepts, in MiB (announced or received)")
set(RAVKIT_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/build/third_party" CACHE PATH "Debian sources unpacked by scripts/setup.sh")
option(RAVKIT_BUILD_TESTS "Build the native unit tests" ON)
option(RAVKIT_BUILD_E2E "Build the end-to-end helpers (probe, test variants)" OFF)
