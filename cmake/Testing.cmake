# keyvane_runs_under_wine(<test>...): the tests run Windows programs in the checkout's Wine
# prefix, which the wine_prefix fixture creates once, with windows on the x_display fixture's
# display.
function(keyvane_runs_under_wine)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "KEYVANE_WINEPREFIX=${KEYVANE_WINEPREFIX};KEYVANE_DISPLAY_FILE=${KEYVANE_DISPLAY_FILE}"
    FIXTURES_REQUIRED "wine_prefix;x_display")
endfunction()

# keyvane_add_test(<name> <target> [args...]): a test of a built program; on Windows, under Wine.
function(keyvane_add_test name target)
  add_test(NAME ${name} COMMAND ${target} ${ARGN})
  if(WIN32)
    keyvane_runs_under_wine(${name})
  endif()
endfunction()

if(WIN32)
  # The display: the one in DISPLAY, or a private Xvfb for the length of the run.
  set(KEYVANE_DISPLAY_FILE ${PROJECT_BINARY_DIR}/test-display)
  add_test(NAME x_display_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-display.sh start ${KEYVANE_DISPLAY_FILE})
  add_test(NAME x_display_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-display.sh stop ${KEYVANE_DISPLAY_FILE})
  set_tests_properties(x_display_start PROPERTIES FIXTURES_SETUP x_display)
  set_tests_properties(x_display_stop PROPERTIES FIXTURES_CLEANUP x_display
    ENVIRONMENT "KEYVANE_WINEPREFIX=${KEYVANE_WINEPREFIX}")

  add_test(NAME wine_prefix_setup COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${KEYVANE_WINEPREFIX})
  set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix
    FIXTURES_REQUIRED x_display
    ENVIRONMENT "KEYVANE_DISPLAY_FILE=${KEYVANE_DISPLAY_FILE}")
endif()
