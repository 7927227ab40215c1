# Exploit mitigations of the Windows binaries.
#
# Every Windows object gets a stack canary, not just the shipped programs' own sources: the
# static libraries they link (runtime/, keyid/, framework/) hold the code that handles paths and
# the runtime's answers. The guard's code comes from GCC's libssp, linked statically like the
# other run-times, so the programs still import only DLLs that Windows ships.
# _FORTIFY_SOURCE=2 makes MinGW's headers check C library calls whose buffer size the compiler
# knows (in optimised builds); its checks come from the same static libssp.
if(WIN32)
  add_compile_options(-fstack-protector-strong)
  add_compile_definitions(_FORTIFY_SOURCE=2)
  add_link_options(-fstack-protector-strong)
endif()

# keyvane_harden(<target>): the PE settings of a program we ship (also of its test variants).
function(keyvane_harden target)
  target_link_options(${target} PRIVATE
    # Address space layout randomisation with 64-bit entropy, which needs the relocations kept.
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--enable-reloc-section
    # Data pages not executable.
    -Wl,--nxcompat
    # Windows 7 (6.1) is the oldest system we support; 6.0 asks for no 5.x compatibility.
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,6 -Wl,--minor-os-version,0)
endfunction()

# keyvane_ship(<target>): installs the program into the release and adds it to the programs
# whose PE the hardening test (tests/windows/PeHardeningTest.cpp) checks. Call it before tests/
# is added.
function(keyvane_ship target)
  install(TARGETS ${target} RUNTIME DESTINATION .)
  set_property(GLOBAL APPEND PROPERTY KEYVANE_SHIPPED_PROGRAMS ${target})
endfunction()
