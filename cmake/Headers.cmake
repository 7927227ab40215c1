# Which headers a target can include. Every header is included as "folder/Name.h"; a target
# sees the headers of its own folder, and of any other folder only those that a library it links
# publishes. The include folders that make this so lie in the build tree and hold links to the
# headers alone, so that nothing else of the source tree is on any include path.

# The library's public headers, given by file name in the library's folder of the source tree.
function(keyvane_publish_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/public/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${header})
      message(FATAL_ERROR "${target} publishes ${folder}/${header}, which does not exist")
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Every header of the target's own folder, for the target's own sources only.
function(keyvane_sees_own_folder target folder)
  set(root ${PROJECT_BINARY_DIR}/include/own/${folder})
  if(NOT EXISTS ${root}/${folder})
    # A folder of a folder (diag/program) is linked from within its parent's name.
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PRIVATE ${root})
endfunction()
