# The sound player plays through the audio tests' sources and listener, with
# the managed runtime started as the bridge tests start it.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Audio/AudioSourceTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_mono velto_test_audio)
