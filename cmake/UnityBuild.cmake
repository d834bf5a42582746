# Unity builds: each engine folder's object library and each test program is
# compiled in batches of sources, one translation unit a batch, so the headers
# they share are parsed and their inline functions and templates compiled once
# a batch instead of once a source. Sources that do not compile beside others
# of their batch are listed in cmake/unity-skip.txt and compiled alone.
# VELTO_UNITY_BUILD=OFF compiles every source alone (to find a missing include).
option(VELTO_UNITY_BUILD "Compile sources in unity batches" ON)
set(CMAKE_UNITY_BUILD ${VELTO_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
if(VELTO_UNITY_BUILD)
  # g++ warns of a class that derives from a type of an anonymous namespace
  # when the class is not in the main file, to catch it in headers. In a
  # batch every source is an included file, so the warning would fire on
  # every test fixture of an anonymous namespace.
  target_compile_options(velto_flags INTERFACE
    $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
endif()

# Applies the list to every folder's targets; call once all folders are added.
function(velto_unity_skip_sources)
  if(NOT VELTO_UNITY_BUILD)
    return()
  endif()
  file(STRINGS ${VELTO_ROOT}/cmake/unity-skip.txt _lines)
  set(_files)
  foreach(_l IN LISTS _lines)
    if(_l AND NOT _l MATCHES "^#")
      list(APPEND _files ${VELTO_ROOT}/${_l})
    endif()
  endforeach()
  set(_dirs ${CMAKE_SOURCE_DIR})
  set(_todo ${CMAKE_SOURCE_DIR})
  while(_todo)
    list(POP_FRONT _todo _d)
    get_property(_subs DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subs})
    list(APPEND _todo ${_subs})
  endwhile()
  set_source_files_properties(${_files} DIRECTORY ${_dirs} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  # A static library of our own sources (the test helpers, the data builder)
  # keeps one object a source: a program takes only the members it uses, and
  # a batch would bring the rest along (the tests' main into a fuzz target).
  # The engine's archive is made of its folders' object libraries, batched.
  foreach(_d IN LISTS _dirs)
    get_property(_targets DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t IN LISTS _targets)
      get_target_property(_type ${_t} TYPE)
      if(_type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${_t} PROPERTIES UNITY_BUILD OFF)
      endif()
    endforeach()
  endforeach()
endfunction()
