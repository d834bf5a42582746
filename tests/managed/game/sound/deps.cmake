# The sound player plays through the audio tests' sources and listener, in
# the game's playing world with the game's assembly.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Audio/AudioSourceTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_test_audio)
