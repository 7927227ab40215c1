option(KEYVANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(keyvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(KEYVANE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
