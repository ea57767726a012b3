# The publisher's public keys as the build takes them: each setting names a PEM file holding exactly
# one public key block (openssl ec -pubout), and a file that holds anything private is refused, so
# that a key file made by `cat private.pem public.pem` never compiles the private key into the exes.
#
#   ravkit_read_public_key(<path> <out_var>)   the file's one public key block, or a configure error
#   ravkit_check_two_keys(<current> <next>)    a configure error when both name one key (the same
#                                              file, or a copy): a build listing it twice has no next key
#   cmake -DRAVKIT_PEM=<path> [-DRAVKIT_NEXT_PEM=<path>] -P PublisherKey.cmake
#                                              the same checks on their own (tests/publisher)

function(ravkit_read_public_key path out_var)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "a publisher key setting names a missing file: ${path}")
  endif()
  file(READ "${path}" pem)
  if(pem MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "${path}: holds a private key; a publisher key setting takes exactly one public "
                        "key (openssl ec -pubout), and no private key ever enters a build")
  endif()
  string(REGEX MATCHALL "-----BEGIN PUBLIC KEY-----[A-Za-z0-9+/=\r\n]*-----END PUBLIC KEY-----" blocks "${pem}")
  list(LENGTH blocks count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${path}: holds ${count} public key blocks; a publisher key setting takes exactly one "
                        "(openssl ec -pubout)")
  endif()
  set(${out_var} "${blocks}\n" PARENT_SCOPE)
endfunction()

function(ravkit_check_two_keys current next)
  if(NOT current OR NOT next)
    return()
  endif()
  ravkit_read_public_key("${current}" current_block)
  ravkit_read_public_key("${next}" next_block)
  string(REGEX REPLACE "[\r\n\t ]" "" current_block "${current_block}")
  string(REGEX REPLACE "[\r\n\t ]" "" next_block "${next_block}")
  if(current_block STREQUAL next_block)
    message(FATAL_ERROR "${next}: the same public key as ${current}; the current and the next publisher "
                        "key are two keys (RAVKIT_UPDATE_PUBKEY, RAVKIT_UPDATE_NEXT_PUBKEY)")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED RAVKIT_PEM)
  ravkit_read_public_key("${RAVKIT_PEM}" block)
  message(STATUS "one public key block: ${RAVKIT_PEM}")
  if(DEFINED RAVKIT_NEXT_PEM)
    ravkit_check_two_keys("${RAVKIT_PEM}" "${RAVKIT_NEXT_PEM}")
  endif()
elseif(NOT CMAKE_SCRIPT_MODE_FILE)
  ravkit_check_two_keys("${RAVKIT_UPDATE_PUBKEY}" "${RAVKIT_UPDATE_NEXT_PUBKEY}")
endif()
