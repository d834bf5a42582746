# Build rules shared by the engine, tests, benchmarks and fuzzers.

set(VELTO_ROOT ${CMAKE_SOURCE_DIR})

# Flags every engine translation unit gets.
add_library(velto_flags INTERFACE)
target_include_directories(velto_flags INTERFACE ${VELTO_ROOT})
target_compile_options(velto_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wsuggest-override>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra>)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  # 128-bit compare-and-swap for the lock-free stack and queue.
  target_compile_options(velto_flags INTERFACE -mcx16)
endif()
find_package(Threads REQUIRED)
target_link_libraries(velto_flags INTERFACE Threads::Threads ${CMAKE_DL_LIBS})
# 16-byte atomics on x86-64 live in libatomic, for g++ and clang alike.
target_link_libraries(velto_flags INTERFACE atomic)
if(VELTO_OVERRIDE_NEW)
  target_compile_definitions(velto_flags INTERFACE VELTO_OVERRIDE_NEW=1)
endif()

if(VELTO_SANITIZE)
  string(REPLACE "," ";" _san_list "${VELTO_SANITIZE}")
  target_compile_definitions(velto_flags INTERFACE VELTO_SANITIZER_BUILD=1)
  foreach(_s IN LISTS _san_list)
    if(_s STREQUAL "thread")
      target_compile_definitions(velto_flags INTERFACE VELTO_TSAN=1)
      # Reaches the test programs and the players they start.
      set(VELTO_TEST_ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
    elseif(_s STREQUAL "address")
      target_compile_definitions(velto_flags INTERFACE VELTO_ASAN=1)
      # The native parts that only managed finalizers free (see the file).
      set(VELTO_TEST_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
      # An index past a container's size reads memory the container owns
      # (its spare capacity, a fixed array's next member), which the address
      # check does not see; the library's own bounds checks do.
      add_compile_definitions(_GLIBCXX_ASSERTIONS)
    endif()
  endforeach()
  set(_san_flags ${VELTO_SANITIZE})
  set(_no_recover undefined)
  if("undefined" IN_LIST _san_list)
    # g++'s "undefined" leaves out float-cast-overflow (a float beyond the
    # range of the integer it converts to), float-divide-by-zero and
    # bounds-strict. The first is added; a float division by zero is defined
    # for IEEE floats (an infinity or NaN), and bounds-strict differs from
    # the included bounds check only on trailing arrays used as open-ended.
    string(APPEND _san_flags ",float-cast-overflow")
    string(APPEND _no_recover ",float-cast-overflow")
  endif()
  add_compile_options(-fsanitize=${_san_flags} -fno-omit-frame-pointer -fno-sanitize-recover=${_no_recover})
  add_link_options(-fsanitize=${_san_flags})
endif()
# gold resolves archive members as the default linker does (the same objects
# end up in a program) and links a test program in two thirds of its time.
option(VELTO_USE_GOLD "Link with gold" ON)
if(VELTO_USE_GOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold VELTO_HAVE_GOLD)
  if(VELTO_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()
# libFuzzer is clang's. A fuzz tree of another compiler keeps the tree's
# shape (the engine, the fuzz targets and what they link) for build checks.
if(VELTO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VELTO_LIBFUZZER ON)
else()
  set(VELTO_LIBFUZZER OFF)
endif()
if(VELTO_LIBFUZZER)
  # A finding must stop the fuzzer, undefined behaviour included.
  # The function-type check is left out: with the coverage instrumentation,
  # clang 14 emits its prologue data for a coroutine template's resume part
  # across sections and fails to assemble. Internal calls check their types
  # through their thunks in every build.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow -fno-sanitize=function
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  target_compile_definitions(velto_flags INTERFACE VELTO_SANITIZER_BUILD=1 VELTO_ASAN=1)
endif()

# Every folder under the engine roots that holds sources becomes one OBJECT
# library; all of them go into the static library velto_engine. New folders
# are picked up at the next configure (the glob re-runs on every build).
set(VELTO_ENGINE_ROOTS core Runtime Platform managed Classes)

function(velto_add_engine)
  set(_sources)
  foreach(_root IN LISTS VELTO_ENGINE_ROOTS)
    if(EXISTS ${VELTO_ROOT}/${_root})
      file(GLOB_RECURSE _found CONFIGURE_DEPENDS
        ${VELTO_ROOT}/${_root}/*.cpp ${VELTO_ROOT}/${_root}/*.c)
      list(APPEND _sources ${_found})
    endif()
  endforeach()
  # The player's entry is not part of the library.
  list(FILTER _sources EXCLUDE REGEX "/Classes/main\\.cpp$")
  set(_dirs)
  foreach(_src IN LISTS _sources)
    get_filename_component(_d ${_src} DIRECTORY)
    list(APPEND _dirs ${_d})
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  list(SORT _dirs)

  add_library(velto_engine STATIC)
  target_link_libraries(velto_engine PUBLIC velto_flags)
  foreach(_d IN LISTS _dirs)
    file(RELATIVE_PATH _rel ${VELTO_ROOT} ${_d})
    string(REGEX REPLACE "[/.-]" "_" _name "velto_${_rel}")
    set(_here)
    foreach(_src IN LISTS _sources)
      get_filename_component(_sd ${_src} DIRECTORY)
      if(_sd STREQUAL _d)
        list(APPEND _here ${_src})
      endif()
    endforeach()
    add_library(${_name} OBJECT ${_here})
    target_link_libraries(${_name} PUBLIC velto_flags)
    # A folder may add its own dependencies in a file named deps.cmake.
    if(EXISTS ${_d}/deps.cmake)
      set(VELTO_TARGET ${_name})
      include(${_d}/deps.cmake)
    endif()
    target_sources(velto_engine PRIVATE $<TARGET_OBJECTS:${_name}>)
    get_target_property(_libs ${_name} LINK_LIBRARIES)
    if(_libs)
      target_link_libraries(velto_engine PUBLIC ${_libs})
    endif()
  endforeach()
endfunction()

# The engine as a link item: every program and every static library that
# calls into the engine (the data builder, the test helpers) links it through
# this, so that the engine comes after them on the link line. Box2D calls back
# into the engine (its allocation hooks in Runtime/physics/Box2DHost.cpp), so
# the linker scans the two as a group. Nothing needs the whole archive: the
# engine registers its modules and managed classes by calls from
# RegisterEngineModules, and the static initialisers left (core's start-up
# entries and labelled globals, a program's own managed classes) sit in
# objects the program links anyway.
set(VELTO_ENGINE_LINK_ITEM "$<LINK_GROUP:RESCAN,velto_engine,velto_box2d>")
function(velto_link_engine target)
  target_link_libraries(${target} PRIVATE ${VELTO_ENGINE_LINK_ITEM} velto_flags)
endfunction()
