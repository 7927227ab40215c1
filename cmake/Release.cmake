# The shipped programs: installed into the release, checked by the PE hardening test, and
# Authenticode-signed after linking when a signing identity is configured (unsigned otherwise).
# With signing configured, nothing unsigned or stale can be installed or packed.
#
# The identity: a PKCS#12 file, or a certificate chain (PEM or DER) with its private key, which
# is a file or a key on a hardware token named by a PKCS#11 URI (pkcs11:token=…;object=…) with
# the token's PKCS#11 module. The password of the key or PKCS#12 file, or the token's PIN, is read
# from a file, so that it never appears on a command line, in the build files or in the cache.
# Each file is time-stamped by the first of the RFC 3161 servers that answers.
set(KEYVANE_SIGN_CERTIFICATE "" CACHE FILEPATH "Authenticode: the signing certificate (and its chain)")
# A STRING, not a FILEPATH: CMake would make a PKCS#11 URI absolute, piece by piece at each ';'.
set(KEYVANE_SIGN_KEY "" CACHE STRING
    "Authenticode: the certificate's private key: a file, or a PKCS#11 URI (pkcs11:token=…;object=…;type=private)")
set_property(CACHE KEYVANE_SIGN_KEY PROPERTY TYPE STRING)
set(KEYVANE_SIGN_PKCS11_MODULE "" CACHE FILEPATH "Authenticode: the token's PKCS#11 module, for a pkcs11: key")
set(KEYVANE_SIGN_PKCS11_ENGINE "" CACHE FILEPATH
    "Authenticode: OpenSSL's pkcs11 engine, when osslsigncode does not find it by itself")
set(KEYVANE_SIGN_PKCS12 "" CACHE FILEPATH "Authenticode: a PKCS#12 file with certificate and key (instead of the two above)")
set(KEYVANE_SIGN_PASSWORD_FILE "" CACHE FILEPATH "Authenticode: a file holding the key's or PKCS#12 file's password, or the token's PIN")
set(KEYVANE_SIGN_TIMESTAMP_URL "" CACHE STRING
    "Authenticode: RFC 3161 time-stamping servers, tried in this order for each file (a list: ';' between)")
option(KEYVANE_SIGN_WITHOUT_TIMESTAMP "Authenticode: sign without a time-stamp (in-house test builds only)" OFF)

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

set(keyvane_sign_key_on_token OFF)
if(KEYVANE_SIGN_KEY MATCHES "^pkcs11:")
  set(keyvane_sign_key_on_token ON)
endif()

if(keyvane_signing)
  if(keyvane_sign_key_on_token)
    if(NOT KEYVANE_SIGN_PKCS11_MODULE)
      message(FATAL_ERROR "Signing: KEYVANE_SIGN_KEY names a key on a token (${KEYVANE_SIGN_KEY}); name the token's "
                          "PKCS#11 module with KEYVANE_SIGN_PKCS11_MODULE")
    endif()
  elseif(KEYVANE_SIGN_KEY AND NOT IS_ABSOLUTE "${KEYVANE_SIGN_KEY}")
    message(FATAL_ERROR "Signing: KEYVANE_SIGN_KEY is '${KEYVANE_SIGN_KEY}': give the key file's absolute path, or a "
                        "PKCS#11 URI (pkcs11:...) for a key on a token")
  endif()
  set(files KEYVANE_SIGN_PKCS12 KEYVANE_SIGN_CERTIFICATE KEYVANE_SIGN_PASSWORD_FILE KEYVANE_SIGN_PKCS11_MODULE
            KEYVANE_SIGN_PKCS11_ENGINE)
  if(NOT keyvane_sign_key_on_token)
    list(APPEND files KEYVANE_SIGN_KEY)
  endif()
  foreach(file IN LISTS files)
    if(${file} AND NOT EXISTS "${${file}}")
      message(FATAL_ERROR "Signing: ${file} names a file that does not exist: ${${file}}")
    endif()
  endforeach()

  # Without a time-stamp a signature stops verifying the day its certificate expires, on every PC
  # the release was installed on.
  if(NOT KEYVANE_SIGN_TIMESTAMP_URL AND NOT KEYVANE_SIGN_WITHOUT_TIMESTAMP)
    message(FATAL_ERROR "Signing is configured (KEYVANE_SIGN_*), but no time-stamping server is given: signatures "
                        "without an RFC 3161 time-stamp stop verifying the day the signing certificate expires, on "
                        "every PC the release is installed on. Give KEYVANE_SIGN_TIMESTAMP_URL (one or more servers, "
                        "';' between, tried in order), or, for an in-house test build only, "
                        "-DKEYVANE_SIGN_WITHOUT_TIMESTAMP=ON.")
  endif()
  if(KEYVANE_SIGN_TIMESTAMP_URL AND KEYVANE_SIGN_WITHOUT_TIMESTAMP)
    message(FATAL_ERROR "Signing: KEYVANE_SIGN_TIMESTAMP_URL and KEYVANE_SIGN_WITHOUT_TIMESTAMP=ON contradict "
                        "each other; remove one (-U KEYVANE_SIGN_WITHOUT_TIMESTAMP)")
  endif()
  foreach(url IN LISTS KEYVANE_SIGN_TIMESTAMP_URL)
    if(NOT url MATCHES "^https?://[^ ]+$")
      message(FATAL_ERROR "Signing: '${url}' in KEYVANE_SIGN_TIMESTAMP_URL is no http:// or https:// URL")
    endif()
  endforeach()

  find_program(KEYVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  set(identity "${KEYVANE_SIGN_PKCS12}${KEYVANE_SIGN_CERTIFICATE}")
  if(keyvane_sign_key_on_token)
    string(APPEND identity " with the key ${KEYVANE_SIGN_KEY} on a token")
  endif()
  if(KEYVANE_SIGN_TIMESTAMP_URL)
    list(JOIN KEYVANE_SIGN_TIMESTAMP_URL ", then " servers)
    string(APPEND identity ", time-stamped by ${servers}")
  else()
    string(APPEND identity ", without a time-stamp (KEYVANE_SIGN_WITHOUT_TIMESTAMP)")
  endif()
  message(STATUS "Shipped programs and the MSI are signed with ${identity}"
                 " (to build unsigned: cmake -U 'KEYVANE_SIGN_*' ${CMAKE_BINARY_DIR})")

  # The files whose contents make the signature, the signing script among them.
  set(KEYVANE_SIGN_FILES ${KEYVANE_SIGN_PKCS12} ${KEYVANE_SIGN_CERTIFICATE} ${KEYVANE_SIGN_PASSWORD_FILE}
                         ${KEYVANE_CMAKE_DIR}/SignProgram.cmake)
  if(KEYVANE_SIGN_KEY AND NOT keyvane_sign_key_on_token)
    list(APPEND KEYVANE_SIGN_FILES ${KEYVANE_SIGN_KEY})
  endif()
  # The signing script's settings, for the programs (keyvane_ship) and the MSI alike. Lists (the
  # servers) and URIs hold ';', which CMake would split into separate arguments on the way to the
  # script: they cross as $<SEMICOLON>.
  string(REPLACE ";" "$<SEMICOLON>" sign_key "${KEYVANE_SIGN_KEY}")
  string(REPLACE ";" "$<SEMICOLON>" sign_servers "${KEYVANE_SIGN_TIMESTAMP_URL}")
  set(KEYVANE_SIGN_SETTINGS
    -DOSSLSIGNCODE=${KEYVANE_OSSLSIGNCODE} -DDESCRIPTION=${PROJECT_NAME} -DPKCS12=${KEYVANE_SIGN_PKCS12}
    -DCERTIFICATE=${KEYVANE_SIGN_CERTIFICATE} "-DKEY=${sign_key}" -DPKCS11_MODULE=${KEYVANE_SIGN_PKCS11_MODULE}
    -DPKCS11_ENGINE=${KEYVANE_SIGN_PKCS11_ENGINE} -DPASSWORD_FILE=${KEYVANE_SIGN_PASSWORD_FILE}
    "-DTIMESTAMP_URLS=${sign_servers}" -P ${KEYVANE_CMAKE_DIR}/SignProgram.cmake)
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
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> ${KEYVANE_SIGN_SETTINGS}
      VERBATIM)
    # A certificate or key replaced in the same file, or a changed signing script, signs the
    # program again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KEYVANE_SIGN_FILES})
  endif()
  # cmake --install and cpack build nothing by themselves: brought up to date and checked first.
  install(CODE "include(\"${KEYVANE_CMAKE_DIR}/ShippedProgramCheck.cmake\")
keyvane_check_shipped(\"${PROJECT_BINARY_DIR}\" ${target} \"$<TARGET_FILE:${target}>\" ${KEYVANE_VENDOR_CODE_SHA256} ${keyvane_signing})")
  install(TARGETS ${target} RUNTIME DESTINATION ${KEYVANE_INSTALL_PROGRAM_DIR})
  set_property(GLOBAL APPEND PROPERTY KEYVANE_SHIPPED_PROGRAMS ${target})
endfunction()
