# Run by cmake --install and cpack before a shipped program is copied (see keyvane_ship):
# the release takes only the program as this build tree makes it now, so the program is brought
# up to date first (a program built alone, or with another vendor code, is rebuilt; a signing
# that fails fails the install), then checked: it carries this tree's vendor code digest and,
# when signing is configured, a signature.
#   keyvane_check_shipped(<binary dir> <target> <file> <vendor code sha256> <signed: ON|OFF>)
function(keyvane_check_shipped binary_dir target file sha256 signed)
  get_filename_component(name "${file}" NAME)
  set(config "${CMAKE_INSTALL_CONFIG_NAME}")
  if(NOT config)
    set(config Release)
  endif()
  set(result 0)
  # The release target packs from inside the build, with the programs built already.
  if(NOT "$ENV{KEYVANE_SHIPPED_UP_TO_DATE}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${binary_dir}" --config "${config}" --target "${target}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} is not installed: bringing it up to date failed, so the release would hold "
                        "an unsigned or stale program. The build said:\n${output}")
  endif()

  file(STRINGS "${file}" carried REGEX "keyvane-vendor-code-sha256:[0-9a-f]+")
  list(TRANSFORM carried REPLACE ".*keyvane-vendor-code-sha256:([0-9a-f]+).*" "\\1")
  list(REMOVE_DUPLICATES carried)
  if(NOT carried STREQUAL sha256)
    string(SUBSTRING "${sha256}" 0 8 expected)
    set(found "none")
    if(carried)
      string(SUBSTRING "${carried}" 0 8 found)
    endif()
    message(FATAL_ERROR "${name} is not installed: it carries the vendor code fingerprint ${found}, this build tree's "
                        "is ${expected}; a release holds one vendor code. Rebuild it "
                        "(cmake --build ${binary_dir} --target ${target}) and install again.")
  endif()

  if(signed)
    if(CMAKE_INSTALL_DO_STRIP)
      message(FATAL_ERROR "${name} is not installed: stripping (--strip, install/strip) would take its signature "
                          "off; the programs are stripped when linked already, so install without it.")
    endif()
    # The PE security directory (entry 4 of the optional header's data directories, 144 bytes
    # into a PE32+ optional header) locates the certificate table; unsigned, it is empty.
    file(READ "${file}" lfanew OFFSET 60 LIMIT 4 HEX)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" lfanew "${lfanew}")
    math(EXPR directory "0x${lfanew} + 24 + 144")
    file(READ "${file}" table OFFSET ${directory} LIMIT 8 HEX)
    if(table MATCHES "^0+$" OR table STREQUAL "")
      message(FATAL_ERROR "${name} is not installed: signing is configured (KEYVANE_SIGN_*), but ${file} carries no "
                          "signature. Rebuild it (cmake --build ${binary_dir} --target ${target}) and install again.")
    endif()
  endif()
endfunction()
