# The data builder makes the game's Data folder in process; the level file is
# the benchmark's own.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_BENCH_LEVEL_FILE="${CMAKE_CURRENT_SOURCE_DIR}/game_level.level")
