# The solver as the program runs it: its own playing world, no test helpers.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_solver velto_levelgen)
