# The game's services run as script components in a playing world: the object
# model, the player's clock and the engine API's binding helpers; the audio
# manager plays through the audio tests' sound system.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Audio/AudioSourceTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_test_audio)
