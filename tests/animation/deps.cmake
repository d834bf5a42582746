# Clips are made by the data builder; the object-model helpers start the
# classes and give the recording components.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild velto_test_objects)
