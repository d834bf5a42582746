# The fixtures are the data builder's sample movie.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
