# The canvas tests make meshes, materials and game objects.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects)
