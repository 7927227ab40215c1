include_guard(GLOBAL)

# keyvane_runs_under_wine(<test>...): the tests run Windows programs in the checkout's Wine
# prefix, which the wine_prefix fixture creates once, with windows on the x_display fixture's
# display. They wait for the slots too: the slots' prefixes are copied from this one, which
# must not change meanwhile.
function(keyvane_runs_under_wine)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT
    "KEYVANE_WINEPREFIX=${KEYVANE_WINEPREFIX}" "KEYVANE_DISPLAY_FILE=${KEYVANE_DISPLAY_FILE}")
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix x_display wine_slots)
endfunction()

# keyvane_opens_windows(<test>...): the tests open windows, so each runs in a slot of its own: an
# Xvfb display and a copy of the Wine prefix that no other test uses meanwhile (focus, activation
# and the DPI setting are a prefix's state). A test that changes the prefix sets it back, since
# the next test in that slot sees it.
function(keyvane_opens_windows)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_GROUPS wine_slot:1)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED wine_slots)
  set_property(TEST ${ARGN} APPEND PROPERTY ENVIRONMENT
    "KEYVANE_SLOTS_DIR=${KEYVANE_SLOTS_DIR}" KEYVANE_NEEDS_WINE_SLOT=1)
endfunction()

# keyvane_add_test(<name> <target> [args...] [LABELS <module>...]): a test of a built program; on
# Windows, under Wine. LABELS names the modules (the product's folders: runtime, keyid, text,
# framework, app, res, hardening, diag, packaging) whose code it tests, so that `ctest -L runtime`
# runs every test of one module, wherever the test lies.
function(keyvane_add_test name target)
  cmake_parse_arguments(PARSE_ARGV 2 test "" "" "LABELS")
  add_test(NAME ${name} COMMAND ${target} ${test_UNPARSED_ARGUMENTS})
  keyvane_test_labels(${name} ${test_LABELS})
  if(WIN32)
    keyvane_runs_under_wine(${name})
  endif()
endfunction()

# keyvane_test_labels(<test> <module>...): the modules a test added otherwise (add_test) tests.
function(keyvane_test_labels test)
  if(ARGN)
    set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
  endif()
endfunction()

# keyvane_add_sharded_test(<name> <shards> <target> [args...] [LABELS <module>...]): a long test program split into
# <name>_1_of_<shards> ... by googletest's own sharding (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX),
# so that its parts run side by side; every test of the program runs in exactly one part.
function(keyvane_add_sharded_test name shards target)
  foreach(index RANGE 1 ${shards})
    set(shard ${name}_${index}_of_${shards})
    keyvane_add_test(${shard} ${target} ${ARGN})
    math(EXPR shard_index "${index} - 1")
    set_property(TEST ${shard} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${shard_index})
    set_property(TEST ${shard} APPEND PROPERTY LABELS ${name})
  endforeach()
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

  # The slots for tests that open windows: as many as the machine runs side by side without the
  # windows' timing suffering, at most eight.
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  math(EXPR slots "${cores} / 2")
  if(slots LESS 1)
    set(slots 1)
  elseif(slots GREATER 8)
    set(slots 8)
  endif()
  set(KEYVANE_WINE_SLOTS ${slots} CACHE STRING "Slots (display and Wine prefix) for the Windows tests that open windows")
  add_test(NAME wine_slots_start
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-slots.sh start ${KEYVANE_SLOTS_DIR} ${KEYVANE_WINE_SLOTS} ${KEYVANE_WINEPREFIX})
  add_test(NAME wine_slots_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/test-slots.sh stop ${KEYVANE_SLOTS_DIR})
  set_tests_properties(wine_slots_start PROPERTIES FIXTURES_SETUP wine_slots FIXTURES_REQUIRED wine_prefix)
  set_tests_properties(wine_slots_stop PROPERTIES FIXTURES_CLEANUP wine_slots)

  # CTest hands out the slots as resources; every ctest run in this tree reads their list, so no
  # command-line option has to name it.
  set(slot_entries "")
  foreach(slot RANGE 1 ${KEYVANE_WINE_SLOTS})
    math(EXPR id "${slot} - 1")
    list(APPEND slot_entries "{\"id\": \"${id}\", \"slots\": 1}")
  endforeach()
  list(JOIN slot_entries ", " slot_entries)
  file(WRITE ${PROJECT_BINARY_DIR}/wine-slots.json
    "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wine_slot\": [${slot_entries}]}]}\n")
  file(WRITE ${PROJECT_BINARY_DIR}/wine-slots.ctest.cmake
    "set(CTEST_RESOURCE_SPEC_FILE \"${PROJECT_BINARY_DIR}/wine-slots.json\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${PROJECT_BINARY_DIR}/wine-slots.ctest.cmake)
endif()
