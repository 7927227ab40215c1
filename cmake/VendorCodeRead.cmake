# keyvane_read_vendor_code(<file> <out_var> [<hint>]): the 984-character Base64 vendor code held
# in a file; lines starting with '#' are comments and white space is not part of the code. Stops
# with a message, followed by the hint, when the file is missing or holds anything else.
function(keyvane_read_vendor_code file out_var)
  set(hint "")
  if(ARGC GREATER 2)
    set(hint "\n${ARGV2}")
  endif()
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Vendor code file not found: ${file}\n"
                        "Set KEYVANE_VENDOR_CODE_FILE to a file that holds the 984-character Base64 vendor code.${hint}")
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
    message(FATAL_ERROR "Invalid vendor code: ${file} must hold exactly 984 Base64 characters "
                        "(A-Z a-z 0-9 + / and trailing '='); it holds ${length} characters of that text.${hint}")
  endif()
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  endif()
  set(${out_var} "${code}" PARENT_SCOPE)
endfunction()

# As a script: cmake -DKEYVANE_VENDOR_CODE_FILE=<file> -P cmake/VendorCodeRead.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  keyvane_read_vendor_code("${KEYVANE_VENDOR_CODE_FILE}" code)
  string(SHA256 sha256 "${code}")
  message(STATUS "vendor code accepted: ${KEYVANE_VENDOR_CODE_FILE}, SHA-256 ${sha256}")
endif()
