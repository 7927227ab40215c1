# Signs a linked program (or the MSI) in place with osslsigncode; run as the link's last step:
#   cmake -DPROGRAM=<file> -DOSSLSIGNCODE=<tool> -DDESCRIPTION=<text>
#         (-DPKCS12=<file> | -DCERTIFICATE=<file> -DKEY=<file or pkcs11: URI> [-DPKCS11_MODULE=<module>]
#          [-DPKCS11_ENGINE=<engine>]) [-DPASSWORD_FILE=<file>] [-DTIMESTAMP_URLS=<url>;<url>...]
#         -P cmake/SignProgram.cmake
# (cmake/Release.cmake's KEYVANE_SIGN_SETTINGS; a URI's or a list's ';' arrives whole.)
# Each time-stamping server is tried in turn until one answers; the log names the one that
# stamped the file. When none answers, or signing fails otherwise, the unsigned file is removed,
# so that neither a later install nor a package can take it for the signed one, and the next
# build links and signs it again.
get_filename_component(name "${PROGRAM}" NAME)

set(identity)
if(PKCS12)
  list(APPEND identity -pkcs12 "${PKCS12}")
elseif(KEY MATCHES "^pkcs11:")
  if(PKCS11_ENGINE)
    list(APPEND identity -pkcs11engine "${PKCS11_ENGINE}")
  endif()
  # One argument, its ';' kept: a list element holds ';' escaped.
  string(REPLACE ";" "\\;" uri "${KEY}")
  list(APPEND identity -pkcs11module "${PKCS11_MODULE}" -certs "${CERTIFICATE}" -key "${uri}")
else()
  list(APPEND identity -certs "${CERTIFICATE}" -key "${KEY}")
endif()
if(PASSWORD_FILE)
  # The password or PIN stays in its file: only the file's name is on the command line.
  list(APPEND identity -readpass "${PASSWORD_FILE}")
endif()

# Fails the build: the unsigned file goes, osslsigncode's own lines say what failed (OpenSSL's
# error stack follows them in the full output).
function(fail_signing cause output)
  file(REMOVE "${PROGRAM}" "${PROGRAM}.signed")
  message(FATAL_ERROR "Signing ${name} failed, so the unsigned ${name} was removed from the build tree:\n"
                      "${cause}\n"
                      "(KEYVANE_SIGN_* settings; to build unsigned: cmake -U 'KEYVANE_SIGN_*' <build dir>)\n"
                      "osslsigncode said:\n${output}")
endfunction()

function(own_lines output result)
  string(REGEX REPLACE "[^\n]*:error:[^\n]*\n?" "" lines "${output}")
  string(STRIP "${lines}" lines)
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

set(refusals "")
set(tries ${TIMESTAMP_URLS})
if(NOT tries)
  # Signed without a time-stamp, as configured on purpose (KEYVANE_SIGN_WITHOUT_TIMESTAMP).
  set(tries "<none>")
endif()
foreach(server IN LISTS tries)
  set(stamp)
  if(NOT server STREQUAL "<none>")
    set(stamp -ts "${server}")
  endif()
  file(REMOVE "${PROGRAM}.signed")
  execute_process(COMMAND "${OSSLSIGNCODE}" sign ${identity} ${stamp} -h sha256 -n "${DESCRIPTION}"
                          -in "${PROGRAM}" -out "${PROGRAM}.signed"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0 AND EXISTS "${PROGRAM}.signed")
    file(RENAME "${PROGRAM}.signed" "${PROGRAM}")
    if(stamp)
      message(STATUS "Signed ${name}, time-stamped by ${server}")
    else()
      message(STATUS "Signed ${name} without a time-stamp (KEYVANE_SIGN_WITHOUT_TIMESTAMP)")
    endif()
    return()
  endif()
  own_lines("${output}" cause)
  if(NOT stamp OR NOT output MATCHES "RFC 3161 timestamping failed|Failed to get data|HTTP failure")
    # Not the server's fault (the key, its password, the certificate): the next server would fail alike.
    fail_signing("${cause}" "${output}")
  endif()
  message(STATUS "Signing ${name}: the time-stamping server ${server} gave no time-stamp; trying the next")
  string(APPEND refusals "the time-stamping server ${server} gave no timestamp\n")
endforeach()
string(STRIP "${refusals}" refusals)
fail_signing("${refusals}\n(no server of KEYVANE_SIGN_TIMESTAMP_URL answered)" "${output}")
