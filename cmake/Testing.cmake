# keyvane_runs_under_wine(<test>...): the tests run Windows programs in the build tree's own
# Wine prefix, which the wine_prefix fixture creates once.
function(keyvane_runs_under_wine)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "KEYVANE_WINEPREFIX=${KEYVANE_WINEPREFIX}"
    FIXTURES_REQUIRED wine_prefix)
endfunction()

# keyvane_add_test(<name> <target> [args...]): a test of a built program; on Windows, under Wine.
function(keyvane_add_test name target)
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  if(WIN32)
    keyvane_runs_under_wine(${name})
  endif()
endfunction()

if(WIN32)
  add_test(NAME wine_prefix_setup COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${KEYVANE_WINEPREFIX})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix)
endif()
