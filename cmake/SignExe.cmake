# Signs one exe in place with osslsigncode (SHA-256, optionally time-stamped by an RFC 3161
# server). Run as: cmake -DOSSLSIGNCODE=... -DEXE=... -DDESCRIPTION=... -DCERT=... [-DKEY=...]
#   [-DPASSWORD_FILE=...] [-DTIMESTAMP_URL=...] -P SignExe.cmake
# The signed copy is written beside the exe and moved over it only when osslsigncode succeeded, so
# a failed signing fails the build and never leaves a half-written exe.
foreach(required OSSLSIGNCODE EXE DESCRIPTION CERT)
  if(NOT ${required})
    message(FATAL_ERROR "SignExe.cmake: ${required} is not set")
  endif()
endforeach()

if(KEY)
  set(credentials -certs "${CERT}" -key "${KEY}")
else()
  set(credentials -pkcs12 "${CERT}")
endif()
if(PASSWORD_FILE)
  # Read by osslsigncode from the file: the password appears on no command line.
  list(APPEND credentials -readpass "${PASSWORD_FILE}")
endif()
set(timestamp)
if(TIMESTAMP_URL)
  set(timestamp -ts "${TIMESTAMP_URL}")
endif()

set(signed "${EXE}.signed")
file(REMOVE "${signed}")
execute_process(
  COMMAND "${OSSLSIGNCODE}" sign ${credentials} -h sha256 -n "${DESCRIPTION}" ${timestamp}
          -in "${EXE}" -out "${signed}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${signed}")
  file(REMOVE "${signed}")
  message(FATAL_ERROR "signing ${EXE} failed (${result}):\n${output}")
endif()
file(RENAME "${signed}" "${EXE}")
