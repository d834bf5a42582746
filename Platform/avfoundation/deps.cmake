# FFmpeg's demuxers, decoders and scaler: only Decoder.cpp and FFmpegLibrary.cpp
# include them. Their headers only: the libraries are opened when the first
# movie is read (FFmpegLibrary.h says why).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_FFMPEG REQUIRED libavformat libavcodec libavutil libswscale)
target_include_directories(${VELTO_TARGET} SYSTEM PRIVATE ${VELTO_FFMPEG_INCLUDE_DIRS})
target_link_libraries(${VELTO_TARGET} PRIVATE ${CMAKE_DL_LIBS})
