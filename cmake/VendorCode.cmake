# The vendor code is a build setting: a file that holds the 984-character Base64 text.
set(KEYVANE_VENDOR_CODE_FILE "${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt"
    CACHE FILEPATH "File holding the 984-character Base64 vendor code passed to every key query")

include(${CMAKE_CURRENT_LIST_DIR}/VendorCodeRead.cmake)

keyvane_read_vendor_code("${KEYVANE_VENDOR_CODE_FILE}" KEYVANE_VENDOR_CODE)
# The stand-in runtime accepts only the demo code, so tests prove the configured code arrives unchanged.
keyvane_read_vendor_code("${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt" KEYVANE_DEMO_VENDOR_CODE)
