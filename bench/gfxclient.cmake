# The recording device stands in for the GPU behind the threaded client.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
