# The screens' flow runs in the level tests' playing world (2D physics, the
# launcher's animator made by the data builder) with the audio tests' sound
# system under the persistent audio manager.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/managed/game/play/LevelTestWorld.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/Audio/AudioSourceTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild
                                              velto_test_audio)
