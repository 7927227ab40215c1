# The vendor code is a build setting: a file that holds the 984-character Base64 text.
set(KEYVANE_VENDOR_CODE_FILE "${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt"
    CACHE FILEPATH "File holding the 984-character Base64 vendor code passed to every key query")

include(${CMAKE_CURRENT_LIST_DIR}/VendorCodeRead.cmake)

# A file once given stays in this build tree's cache until it is replaced or removed.
string(CONCAT cached_setting_hint
  "KEYVANE_VENDOR_CODE_FILE is kept in the CMake cache of ${CMAKE_BINARY_DIR}: give another file "
  "with -DKEYVANE_VENDOR_CODE_FILE=<file>, or go back to the demo code with -UKEYVANE_VENDOR_CODE_FILE "
  "(for example: cmake --preset windows -UKEYVANE_VENDOR_CODE_FILE).")
keyvane_read_vendor_code("${KEYVANE_VENDOR_CODE_FILE}" KEYVANE_VENDOR_CODE "${cached_setting_hint}")
# Its fingerprint: the SHA-256 of the code as the programs pass it to the runtime, made here so
# that support can compute the same from the file with standard tools (see docs/RELEASE.md).
string(SHA256 KEYVANE_VENDOR_CODE_SHA256 "${KEYVANE_VENDOR_CODE}")
string(SUBSTRING "${KEYVANE_VENDOR_CODE_SHA256}" 0 8 KEYVANE_VENDOR_CODE_FINGERPRINT)
message(STATUS "Vendor code: ${KEYVANE_VENDOR_CODE_FILE}, fingerprint ${KEYVANE_VENDOR_CODE_FINGERPRINT} "
               "(first 8 hex digits of its SHA-256)")
# The stand-in runtime accepts only the demo code, so tests prove the configured code arrives unchanged.
keyvane_read_vendor_code("${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt" KEYVANE_DEMO_VENDOR_CODE)
string(SHA256 KEYVANE_DEMO_VENDOR_CODE_SHA256 "${KEYVANE_DEMO_VENDOR_CODE}")
