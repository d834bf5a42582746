# The image-effect tests' stage (the scene on the GLES driver, the scripting
# world, the effect table's shaders) serves the benchmark at its own size.
find_package(GTest REQUIRED)
target_sources(${VELTO_TARGET} PRIVATE
  ${VELTO_ROOT}/tests/managed/game-support/image-effects/EffectTestSupport.cpp
  ${VELTO_ROOT}/tests/camera/GoldenPictures.cpp
  ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
  ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
  ${VELTO_ROOT}/tests/player/PlayerTestSupport.cpp
  ${VELTO_ROOT}/tests/bindings/BindingTestSupport.cpp
  ${VELTO_ROOT}/tests/support/ScopedLogCapture.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild GTest::gtest)
target_compile_definitions(${VELTO_TARGET} PRIVATE
  VELTO_SOURCE_DIR="${VELTO_ROOT}"
  VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/effect-golden"
  VELTO_GOLDEN_FOLDER="tests/managed/game-support/image-effects/golden"
  VELTO_GOLDEN_SCRIPT="scripts/update-effect-golden")
