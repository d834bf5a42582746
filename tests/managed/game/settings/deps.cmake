# The settings screen, the localized texts and the music changer run in the
# kits' playing world with the UI library, over the audio tests' sound
# system (the game's audio manager builds real sources).
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Audio/AudioSourceTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_test_audio)
