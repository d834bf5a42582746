target_link_libraries(${VELTO_TARGET} PUBLIC velto_box2d)
