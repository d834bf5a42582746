# The sound tests share the audio fixture.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_audio)
