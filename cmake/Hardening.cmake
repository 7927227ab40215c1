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
    # Marked for Vista (6.0) and later, not XP (5.2): Windows gives 5.x images XP-era behaviour,
    # such as the smaller window frame sizes it reports to them.
    -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0
    -Wl,--major-os-version,6 -Wl,--minor-os-version,0)
  # keyvane_ship signs the file: its post-link steps come after these.
  set_target_properties(${target} PROPERTIES KEYVANE_HARDENED ON)
endfunction()
