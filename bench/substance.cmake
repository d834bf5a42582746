# The sample package and material come from the data builder.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
