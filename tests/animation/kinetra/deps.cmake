# The builders of Kinetra records are the data builder's.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
