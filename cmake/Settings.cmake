# Build settings. Everything the programs need from outside is fixed here, at build time.
set(RAVKIT_UPDATE_HOST "update.ravkit.example" CACHE STRING "Host (and optional :port) of the update server")
set(RAVKIT_UPDATE_PUBKEY "" CACHE FILEPATH "PEM file with the publisher's current ECDSA P-256 public key (openssl ec -pubout)")
set(RAVKIT_UPDATE_NEXT_PUBKEY "" CACHE FILEPATH "PEM file with the publisher's next public key, kept offline; accepted as well, so releases can move to it when the current key must go")
set(RAVKIT_PROGRAM_VERSION 3.2 CACHE STRING "The program's version number: its version line, the update check's own number, the Updater's floor")
set(RAVKIT_UPDATE_MAX_MB 512 CACHE STRING "Largest download the Updater accepts, in MiB (announced or received)")
set(RAVKIT_THIRD_PARTY_DIR "${CMAKE_SOURCE_DIR}/build/third_party" CACHE PATH "Debian sources unpacked by scripts/setup.sh")
option(RAVKIT_BUILD_TESTS "Build the native unit tests" ON)
option(RAVKIT_BUILD_E2E "Build the end-to-end helpers (probe, test variants)" OFF)

# Code signing (Authenticode, with osslsigncode). Without a certificate the exes are left unsigned.
set(RAVKIT_SIGN_CERT "" CACHE FILEPATH "Code-signing certificate: a PKCS#12 file (.pfx/.p12) with its key, or a PEM/DER certificate chain with RAVKIT_SIGN_KEY")
set(RAVKIT_SIGN_KEY "" CACHE FILEPATH "Private key (PEM/DER) of RAVKIT_SIGN_CERT when that is not a PKCS#12 file")
set(RAVKIT_SIGN_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of the key or the PKCS#12 file (the password itself is never a setting)")
set(RAVKIT_SIGN_TIMESTAMP_URL "" CACHE STRING "RFC 3161 time-stamp server; the signatures are time-stamped when set")

# The version resource's numbers follow the program's version: "3.2" is 3,2,0,0 and "3.2.0.0".
function(ravkit_version_resource_numbers version out_commas out_dots)
  if(NOT version MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?(\\.([0-9]+))?$")
    message(FATAL_ERROR "RAVKIT_PROGRAM_VERSION must be up to four numbers joined by dots: ${version}")
  endif()
  # Taken before anything else matches: every regular expression resets CMAKE_MATCH_<n>.
  set(captured "${CMAKE_MATCH_1}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_5}" "${CMAKE_MATCH_7}")
  set(parts)
  foreach(part IN LISTS captured)
    if(part STREQUAL "")
      set(part 0)
    endif()
    string(REGEX REPLACE "^0+([0-9])" "\\1" part "${part}")
    if(part GREATER 65535)
      message(FATAL_ERROR "RAVKIT_PROGRAM_VERSION: each number must be at most 65535: ${version}")
    endif()
    list(APPEND parts ${part})
  endforeach()
  list(JOIN parts "," commas)
  list(JOIN parts "." dots)
  set(${out_commas} "${commas}" PARENT_SCOPE)
  set(${out_dots} "${dots}" PARENT_SCOPE)
endfunction()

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
