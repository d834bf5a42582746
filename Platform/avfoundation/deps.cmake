# FFmpeg's demuxers, decoders and scaler: only Decoder.cpp includes them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_FFMPEG)
