# The sample Data folder with the procedural material comes from the data builder.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
