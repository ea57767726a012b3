# Authenticode signatures for the shipped exes, made with osslsigncode right after each link. A
# signed program is what SmartScreen and antivirus programs give a publisher's reputation to; an
# unsigned one is stopped or flagged first. Without RAVKIT_SIGN_CERT nothing is signed.
if(RAVKIT_SIGN_CERT)
  find_program(RAVKIT_OSSLSIGNCODE osslsigncode REQUIRED)
  foreach(setting RAVKIT_SIGN_CERT RAVKIT_SIGN_KEY RAVKIT_SIGN_PASSWORD_FILE)
    if(${setting} AND NOT EXISTS "${${setting}}")
      message(FATAL_ERROR "${setting} names a missing file: ${${setting}}")
    endif()
  endforeach()
  if(NOT RAVKIT_SIGN_KEY AND NOT RAVKIT_SIGN_CERT MATCHES "\\.(p12|pfx|P12|PFX)$")
    message(FATAL_ERROR "RAVKIT_SIGN_CERT is no PKCS#12 file (.p12, .pfx): name its private key with RAVKIT_SIGN_KEY")
  endif()
endif()

# ravkit_sign(<target> <description>): signs the target's file in place after each link; the
# description is what Windows shows as the program's name when it asks about it.
function(ravkit_sign target description)
  if(NOT RAVKIT_SIGN_CERT)
    return()
  endif()
  # A new certificate or password links (and so signs) the program again.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${RAVKIT_SIGN_CERT} ${RAVKIT_SIGN_KEY}
    ${RAVKIT_SIGN_PASSWORD_FILE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND}
      "-DOSSLSIGNCODE=${RAVKIT_OSSLSIGNCODE}"
      "-DEXE=$<TARGET_FILE:${target}>"
      "-DDESCRIPTION=${description}"
      "-DCERT=${RAVKIT_SIGN_CERT}"
      "-DKEY=${RAVKIT_SIGN_KEY}"
      "-DPASSWORD_FILE=${RAVKIT_SIGN_PASSWORD_FILE}"
      "-DTIMESTAMP_URL=${RAVKIT_SIGN_TIMESTAMP_URL}"
      -P ${CMAKE_SOURCE_DIR}/cmake/SignExe.cmake
    VERBATIM)
endfunction()
