# libpng and libjpeg-turbo for the image codecs; stb_image_resize is compiled
# into the one resampling translation unit from its header.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC PNG::PNG JPEG::JPEG)
target_include_directories(${VELTO_TARGET} PRIVATE /usr/include/stb)
