# Who makes the product, as the programs' version resources and the packages name it.
set(KEYVANE_COMPANY_NAME "岚拓软件" CACHE STRING
    "The publisher: CompanyName in the version resources, Manufacturer and publisher of the MSI")
if(KEYVANE_COMPANY_NAME STREQUAL "" OR KEYVANE_COMPANY_NAME MATCHES "[\"<>&\\\\]")
  message(FATAL_ERROR "KEYVANE_COMPANY_NAME is '${KEYVANE_COMPANY_NAME}': give a name without quotes, <, >, & "
                      "or backslashes")
endif()
set(KEYVANE_COPYRIGHT "版权所有 © 2026 ${KEYVANE_COMPANY_NAME}")
# Windows Installer knows every version of the product by this code, and an upgrade finds the
# installed one by it: it never changes.
set(KEYVANE_UPGRADE_CODE "F66DBC52-F043-4B72-9E30-BCE53123F2E0")

# The packages' one time, so that the same source gives the same bytes: SOURCE_DATE_EPOCH when
# set, else the time of the checkout's last commit, else 1980-01-01 (the earliest a ZIP holds).
set(KEYVANE_SOURCE_DATE_EPOCH 315532800)
if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(KEYVANE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result ERROR_QUIET)
  if(result EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(KEYVANE_SOURCE_DATE_EPOCH ${commit_time})
  endif()
endif()
