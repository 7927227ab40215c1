# Run by cpack after it has made the ZIP (CPACK_POST_BUILD_SCRIPTS): the ZIP's times and extra
# fields, which change from one cpack run to the next, become the source's one time.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_KEYVANE_STRIP_NONDETERMINISM} --type zip --timestamp ${CPACK_KEYVANE_SOURCE_DATE_EPOCH}
                          ${package}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE ${package})
    message(FATAL_ERROR "strip-nondeterminism failed on ${package}, which was removed:\n${output}")
  endif()
endforeach()
