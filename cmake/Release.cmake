# The shipped programs: installed into the release, checked by the PE hardening test, and
# Authenticode-signed after linking when a signing identity is configured (unsigned otherwise).
#
# Either a certificate and its private key (PEM or DER; the certificate file may hold the chain)
# or a PKCS#12 file; the password of the key or of the PKCS#12 file, if any, is read from a file
# so that it never appears on a command line or in the cache. A timestamp needs a reachable
# RFC 3161 time-stamping server.
set(KEYVANE_SIGN_CERTIFICATE "" CACHE FILEPATH "Authenticode: the signing certificate (and its chain)")
set(KEYVANE_SIGN_KEY "" CACHE FILEPATH "Authenticode: the certificate's private key")
set(KEYVANE_SIGN_PKCS12 "" CACHE FILEPATH "Authenticode: a PKCS#12 file with certificate and key (instead of the two above)")
set(KEYVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH "Authenticode: a file holding the key's or PKCS#12 file's password")
set(KEYVANE_SIGN_TIMESTAMP_URL "" CACHE STRING "Authenticode: an RFC 3161 time-stamping server's URL")

set(keyvane_sign_identity "")
if(KEYVANE_SIGN_PKCS12)
  if(KEYVANE_SIGN_CERTIFICATE OR KEYVANE_SIGN_KEY)
    message(FATAL_ERROR "Signing: give either KEYVANE_SIGN_PKCS12 or KEYVANE_SIGN_CERTIFICATE and KEYVANE_SIGN_KEY, not both")
  endif()
  set(keyvane_sign_identity -pkcs12 ${KEYVANE_SIGN_PKCS12})
elseif(KEYVANE_SIGN_CERTIFICATE OR KEYVANE_SIGN_KEY)
  if(NOT (KEYVANE_SIGN_CERTIFICATE AND KEYVANE_SIGN_KEY))
    message(FATAL_ERROR "Signing: KEYVANE_SIGN_CERTIFICATE and KEYVANE_SIGN_KEY go together")
  endif()
  set(keyvane_sign_identity -certs ${KEYVANE_SIGN_CERTIFICATE} -key ${KEYVANE_SIGN_KEY})
endif()

if(keyvane_sign_identity)
  foreach(file KEYVANE_SIGN_PKCS12 KEYVANE_SIGN_CERTIFICATE KEYVANE_SIGN_KEY KEYVANE_SIGN_PASSWORD_FILE)
    if(${file} AND NOT EXISTS "${${file}}")
      message(FATAL_ERROR "Signing: ${file} names a file that does not exist: ${${file}}")
    endif()
  endforeach()
  find_program(KEYVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  if(KEYVANE_SIGN_PASSWORD_FILE)
    list(APPEND keyvane_sign_identity -readpass ${KEYVANE_SIGN_PASSWORD_FILE})
  endif()
  if(KEYVANE_SIGN_TIMESTAMP_URL)
    list(APPEND keyvane_sign_identity -ts ${KEYVANE_SIGN_TIMESTAMP_URL})
  endif()
  message(STATUS "Shipped programs are signed with ${KEYVANE_SIGN_PKCS12}${KEYVANE_SIGN_CERTIFICATE}")
endif()

# keyvane_ship(<target>): makes the program part of the release. Call it before tests/ is added.
function(keyvane_ship target)
  install(TARGETS ${target} RUNTIME DESTINATION .)
  set_property(GLOBAL APPEND PROPERTY KEYVANE_SHIPPED_PROGRAMS ${target})
  if(keyvane_sign_identity)
    # Signed as the link's last step, so that the build tree, the install and the ZIP all hold
    # the signed file; a failed signing fails the build.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE:${target}>.signed
      COMMAND ${KEYVANE_OSSLSIGNCODE} sign ${keyvane_sign_identity} -h sha256 -n ${PROJECT_NAME}
              -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
      COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
endfunction()
