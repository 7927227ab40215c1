# Signs a linked program in place with osslsigncode; run as the link's last step:
#   cmake -DOSSLSIGNCODE=<tool> -DPROGRAM=<exe> -DDESCRIPTION=<text> (-DPKCS12=<file> |
#         -DCERTIFICATE=<file> -DKEY=<file>) [-DPASSWORD_FILE=<file>] [-DTIMESTAMP_URL=<url>]
#         -P cmake/SignProgram.cmake
# A failed signing removes the unsigned program, so that neither a later install nor a package
# can take it for the signed one, and the next build links and signs it again.
get_filename_component(name "${PROGRAM}" NAME)
set(arguments sign)
if(PKCS12)
  list(APPEND arguments -pkcs12 "${PKCS12}")
else()
  list(APPEND arguments -certs "${CERTIFICATE}" -key "${KEY}")
endif()
if(PASSWORD_FILE)
  list(APPEND arguments -readpass "${PASSWORD_FILE}")
endif()
if(TIMESTAMP_URL)
  list(APPEND arguments -ts "${TIMESTAMP_URL}")
endif()
list(APPEND arguments -h sha256 -n "${DESCRIPTION}" -in "${PROGRAM}" -out "${PROGRAM}.signed")

file(REMOVE "${PROGRAM}.signed")
execute_process(COMMAND "${OSSLSIGNCODE}" ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE "${PROGRAM}" "${PROGRAM}.signed")
  # osslsigncode's own lines say what failed; OpenSSL's error stack follows them.
  string(REGEX REPLACE "[^\n]*:error:[^\n]*\n?" "" cause "${output}")
  string(STRIP "${cause}" cause)
  if(TIMESTAMP_URL AND output MATCHES "[Tt]imestamp|Failed to get data")
    string(PREPEND cause "the time-stamping server ${TIMESTAMP_URL} gave no timestamp\n")
  endif()
  message(FATAL_ERROR "Signing ${name} failed, so the unsigned ${name} was removed from the build tree:\n"
                      "${cause}\n"
                      "(KEYVANE_SIGN_* settings; to build unsigned: cmake -U 'KEYVANE_SIGN_*' <build dir>)\n"
                      "osslsigncode said:\n${output}")
endif()
file(RENAME "${PROGRAM}.signed" "${PROGRAM}")
