# Box2D 2.4.1 from Debian's source package, with our patch applied, built as a
# static library (scripts/setup fetches and patches it into VELTO_BOX2D_DIR).
set(VELTO_BOX2D_DIR ${VELTO_ROOT}/.deps/box2d-2.4.1 CACHE PATH "Patched Box2D source tree (made by scripts/setup)")
if(NOT EXISTS ${VELTO_BOX2D_DIR}/src/dynamics/b2_world.cpp)
  message(FATAL_ERROR "Box2D source missing in ${VELTO_BOX2D_DIR}: run scripts/setup")
endif()

file(GLOB_RECURSE _box2d_sources ${VELTO_BOX2D_DIR}/src/*.cpp)
add_library(velto_box2d STATIC ${_box2d_sources})
target_include_directories(velto_box2d SYSTEM PUBLIC ${VELTO_BOX2D_DIR}/include ${VELTO_ROOT}/Runtime/physics/box2d)
target_include_directories(velto_box2d PRIVATE ${VELTO_BOX2D_DIR}/src)
# Every user must see the same settings header as the library.
target_compile_definitions(velto_box2d PUBLIC B2_USER_SETTINGS)
# Third-party sources stay one translation unit each.
set_target_properties(velto_box2d PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
# Box2D's own assertions stay on where faults are hunted.
if(VELTO_SANITIZE OR VELTO_FUZZ)
  target_compile_options(velto_box2d PRIVATE -UNDEBUG)
endif()
# Engine code anywhere (the internal-call bindings, tests, benchmarks) sees
# the same Box2D headers and settings as the library.
target_include_directories(velto_flags SYSTEM INTERFACE ${VELTO_BOX2D_DIR}/include ${VELTO_ROOT}/Runtime/physics/box2d)
target_compile_definitions(velto_flags INTERFACE B2_USER_SETTINGS)
