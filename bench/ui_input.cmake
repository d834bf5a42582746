# The recording device stands in for a GPU under the canvas (bench/ManagedUIScene.h).
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
