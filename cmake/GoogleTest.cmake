# GoogleTest from Debian's source package, built for whichever target this tree builds.
set(KEYVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS "${KEYVANE_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest sources not found at ${KEYVANE_GOOGLETEST_SOURCE}; run scripts/install-deps.sh")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
if(WIN32)
  # MinGW builds of gtest use the Win32 primitives; pthreads would add a DLL import.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
keyvane_add_foreign_subdirectory(${KEYVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
