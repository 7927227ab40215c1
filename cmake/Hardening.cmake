# Exploit mitigations of the Windows binaries.
#
# Every Windows object gets a stack canary, not just the shipped programs' own sources: the
# static libraries they link (runtime/, keyid/, framework/) hold the code that handles paths and
# the runtime's answers. _FORTIFY_SOURCE=2 makes MinGW's headers check C library calls whose
# buffer size the compiler knows (in optimised builds); those checks come from GCC's static libssp.
# A hardened image (keyvane_harden) takes the guard itself from hardening/, seeded by the loader;
# any other image gets libssp's, seeded by its start-up constructor.
if(WIN32)
  # Debugging information in every object: -g changes no code, and the shipped images keep it
  # in a file of their own (keyvane_harden).
  add_compile_options(-g)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-fstack-protector-strong)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
endif()

# keyvane_harden(<target>): the PE settings and link flags of an image we ship (also of its test
# variants and of the stand-in runtime, so that both start as the real ones do).
function(keyvane_harden target)
  # Small images: each function and datum in a section of its own, the unused ones dropped.
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  # The load configuration (the loader seeds the stack guard that it names, and takes the libraries
  # that the system's DLLs load at start from System32), the guard's failure routines and the
  # terminate handler. Nothing refers to the load configuration: it is linked in by name.
  target_link_libraries(${target} PRIVATE keyvane_hardening)
  target_link_options(${target} PRIVATE -Wl,-u,_load_config_used)
  # The symbols and debugging information go to <image>.debug beside the image, which names it
  # (.gnu_debuglink), for reading a crash from the field; no user gets that file. Debug builds
  # keep them in the image. First of the post-link steps: objcopy writes the image anew, with the
  # time of day as its timestamp unless SOURCE_DATE_EPOCH says otherwise; 0, as the link wrote it,
  # keeps two builds of the same source the same bytes.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
      COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
  # GNU ld leaves the load-configuration directory empty: point it at the structure, right after
  # the link and before anything (signing) reads the image.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/pe-load-config.py $<TARGET_FILE:${target}>
    VERBATIM)
  # A changed post-link script links the image again (ninja knows no inputs of a post-build step).
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${PROJECT_SOURCE_DIR}/scripts/pe-load-config.py ${PROJECT_SOURCE_DIR}/scripts/peimage.py)
  target_link_options(${target} PRIVATE
    # Address space layout randomisation with 64-bit entropy, which needs the relocations kept.
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--enable-reloc-section
    # Data pages not executable.
    -Wl,--nxcompat
    # Marked for Vista (6.0) and later, not XP (5.2): Windows gives 5.x images XP-era behaviour,
    # such as the smaller window frame sizes it reports to them.
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,6 -Wl,--minor-os-version,0)
  # keyvane_ship signs the file: its post-link steps come after these.
  set_target_properties(${target} PROPERTIES KEYVANE_HARDENED ON)
endfunction()
