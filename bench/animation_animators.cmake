# The clips, controller and meshes are made with the data builder's builders.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
