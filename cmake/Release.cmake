# The shipped programs: installed into the release, checked by the PE hardening test, and
# Authenticode-signed after linking when a signing identity is configured (unsigned otherwise).
# With signing configured, nothing unsigned or stale can be installed or packed.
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

set(KEYVANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
# The install tree, as the packages lay it out: the programs in application\, the key runtime
# below them in application\dlls\x64\, where the dialog finds it under the install root.
set(KEYVANE_INSTALL_PROGRAM_DIR application)
set(KEYVANE_INSTALL_RUNTIME_DIR application/dlls/x64)
set(keyvane_signing OFF)
if(KEYVANE_SIGN_PKCS12)
  if(KEYVANE_SIGN_CERTIFICATE OR KEYVANE_SIGN_KEY)
    message(FATAL_ERROR "Signing: give either KEYVANE_SIGN_PKCS12 or KEYVANE_SIGN_CERTIFICATE and KEYVANE_SIGN_KEY, not both")
  endif()
  set(keyvane_signing ON)
elseif(KEYVANE_SIGN_CERTIFICATE OR KEYVANE_SIGN_KEY)
  if(NOT (KEYVANE_SIGN_CERTIFICATE AND KEYVANE_SIGN_KEY))
    message(FATAL_ERROR "Signing: KEYVANE_SIGN_CERTIFICATE and KEYVANE_SIGN_KEY go together")
  endif()
  set(keyvane_signing ON)
endif()

if(keyvane_signing)
  foreach(file KEYVANE_SIGN_PKCS12 KEYVANE_SIGN_CERTIFICATE KEYVANE_SIGN_KEY KEYVANE_SIGN_PASSWORD_FILE)
    if(${file} AND NOT EXISTS "${${file}}")
      message(FATAL_ERROR "Signing: ${file} names a file that does not exist: ${${file}}")
    endif()
  endforeach()
  find_program(KEYVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Shipped programs are signed with ${KEYVANE_SIGN_PKCS12}${KEYVANE_SIGN_CERTIFICATE}"
                 " (to build unsigned: cmake -U 'KEYVANE_SIGN_*' ${CMAKE_BINARY_DIR})")
endif()

# keyvane_ship(<target>): makes the program part of the release. Call it after keyvane_harden,
# whose post-link steps must be done before the file is signed, and before tests/ is added.
function(keyvane_ship target)
  get_target_property(hardened ${target} KEYVANE_HARDENED)
  if(NOT hardened)
    message(FATAL_ERROR "keyvane_ship(${target}): keyvane_harden(${target}) first, so that the signed file is the finished one")
  endif()
  if(keyvane_signing)
    # Signed as the link's last step, after the hardening's steps, so that the build tree, the
    # install and the ZIP all hold the signed file; a failed signing fails the build and removes
    # the unsigned file.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DOSSLSIGNCODE=${KEYVANE_OSSLSIGNCODE} -DPROGRAM=$<TARGET_FILE:${target}>
              -DDESCRIPTION=${PROJECT_NAME} -DPKCS12=${KEYVANE_SIGN_PKCS12} -DCERTIFICATE=${KEYVANE_SIGN_CERTIFICATE}
              -DKEY=${KEYVANE_SIGN_KEY} -DPASSWORD_FILE=${KEYVANE_SIGN_PASSWORD_FILE}
              -DTIMESTAMP_URL=${KEYVANE_SIGN_TIMESTAMP_URL} -P ${KEYVANE_CMAKE_DIR}/SignProgram.cmake
      VERBATIM)
  endif()
  # cmake --install and cpack build nothing by themselves: brought up to date and checked first.
  install(CODE "include(\"${KEYVANE_CMAKE_DIR}/ShippedProgramCheck.cmake\")
keyvane_check_shipped(\"${PROJECT_BINARY_DIR}\" ${target} \"$<TARGET_FILE:${target}>\" ${KEYVANE_VENDOR_CODE_SHA256} ${keyvane_signing})")
  install(TARGETS ${target} RUNTIME DESTINATION ${KEYVANE_INSTALL_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY KEYVANE_SHIPPED_PROGRAMS ${target})
endfunction()
