# The publisher's public keys as the build takes them: each setting names a PEM file holding exactly
# one public key block (openssl ec -pubout), and a file that holds anything private is refused, so
# that a key file made by `cat private.pem public.pem` never compiles the private key into the exes.
#
#   ravkit_read_public_key(<path> <out_var>)   the file's one public key block, or a configure error
#   cmake -DRAVKIT_PEM=<path> -P PublisherKey.cmake   the same check on its own (tests/publisher)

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

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED RAVKIT_PEM)
  ravkit_read_public_key("${RAVKIT_PEM}" block)
  message(STATUS "one public key block: ${RAVKIT_PEM}")
endif()
