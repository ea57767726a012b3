# Build settings. Everything the programs need from outside is fixed here, at build time.
set(RAVKIT_UPDATE_HOST "update.ravkit.example" CACHE STRING "Host (and optional :port) of the update server")
set(RAVKIT_UPDATE_PUBKEY "" CACHE FILEPATH "PEM file with the publisher's ECDSA P-256 public key (openssl ec -pubout)")
set(RAVKIT_PROGRAM_VERSION 3.2 CACHE STRING "The program's version number: its version line, the update check's own number, the Updater's floor")
set(RAVKIT_UPDATE_MAX_MB 512 CACHE STRING "Largest download the Updater accepts, in MiB (announced or received)")
set(RAVKIT_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/build/third_party" CACHE PATH "Debian sources unpacked by scripts/setup.sh")
option(RAVKIT_BUILD_TESTS "Build the native unit tests" ON)
option(RAVKIT_BUILD_E2E "Build the end-to-end helpers (probe, test variants)" OFF)

# The program's version is written in the one release form (src/common/VersionNumber.h) that the
# publisher's tool signs and the Updater reads: a build numbered "3.10" would be 3.1 to both
# programs and take back every signed 3.2 to 3.9.
string(REPLACE "." "" _ravkit_version_digits "${RAVKIT_PROGRAM_VERSION}")
string(LENGTH "${_ravkit_version_digits}" _ravkit_version_length)
if(NOT RAVKIT_PROGRAM_VERSION MATCHES "^(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?$" OR _ravkit_version_length GREATER 15)
  message(FATAL_ERROR "RAVKIT_PROGRAM_VERSION '${RAVKIT_PROGRAM_VERSION}' is not a release version: digits with at "
                      "most one decimal point, no leading zero, no trailing zero after the point, at most 15 digits "
                      "(3.3, 3.21, 4; a version after 3.9 is 3.91 or 4, never 3.10)")
endif()
