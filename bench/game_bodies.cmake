# The data builder makes the game's Data folder in process.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
