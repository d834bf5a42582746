# FreeType renders the dynamic fonts' glyphs (only FontEngine.cpp includes it).
find_package(Freetype REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC Freetype::Freetype)
