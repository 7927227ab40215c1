# Warnings on for every target of the project, as errors where asked (CI asks). Set before any
# target of ours is declared; code that is not ours, added with keyvane_add_foreign_subdirectory,
# keeps its own.
option(KEYVANE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

add_compile_options(-Wall -Wextra)
if(KEYVANE_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

# add_subdirectory for code that is not ours: it does not inherit our warning options.
macro(keyvane_add_foreign_subdirectory)
  get_directory_property(keyvane_saved_compile_options COMPILE_OPTIONS)
  set(keyvane_foreign_compile_options ${keyvane_saved_compile_options})
  list(REMOVE_ITEM keyvane_foreign_compile_options -Wall -Wextra -Werror)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${keyvane_foreign_compile_options}")
  add_subdirectory(${ARGN})
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${keyvane_saved_compile_options}")
endmacro()
