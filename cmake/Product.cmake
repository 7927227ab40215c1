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
