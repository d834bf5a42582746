# libpng and libjpeg-turbo for the image codecs; stb_image_resize (libstb-dev)
# is compiled into the one resampling translation unit from its header.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_path(VELTO_STB_INCLUDE_DIR stb_image_resize.h PATH_SUFFIXES stb REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC PNG::PNG JPEG::JPEG)
target_include_directories(${VELTO_TARGET} PRIVATE ${VELTO_STB_INCLUDE_DIR})
# libdeflate writes the captured frames' PNGs (faster than zlib at level 1).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_LIBDEFLATE)
