# The vendor code is a build setting: a file that holds the 984-character Base64 text.
# Lines starting with '#' are comments; white space is not part of the code.
set(KEYVANE_VENDOR_CODE_FILE "${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt"
    CACHE FILEPATH "File holding the 984-character Base64 vendor code passed to every key query")

function(keyvane_read_vendor_code file out_var)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Vendor code file not found: ${file}\n"
                        "Set KEYVANE_VENDOR_CODE_FILE to a file that holds the 984-character Base64 vendor code.")
  endif()
  file(STRINGS "${file}" lines)
  set(code "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#")
      string(REGEX REPLACE "[ \t\r\n]" "" line "${line}")
      string(APPEND code "${line}")
    endif()
  endforeach()
  string(LENGTH "${code}" length)
  if(NOT length EQUAL 984 OR NOT code MATCHES "^[A-Za-z0-9+/]+=?=?$")
    message(FATAL_ERROR "Vendor code file ${file} must hold exactly 984 Base64 characters "
                        "(A-Z a-z 0-9 + / and trailing '='); it holds ${length} characters of that text.")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  set(${out_var} "${code}" PARENT_SCOPE)
endfunction()

keyvane_read_vendor_code("${KEYVANE_VENDOR_CODE_FILE}" KEYVANE_VENDOR_CODE)
# The stand-in runtime accepts only the demo code, so tests prove the configured code arrives unchanged.
keyvane_read_vendor_code("${PROJECT_SOURCE_DIR}/config/demo-vendor-code.txt" KEYVANE_DEMO_VENDOR_CODE)
