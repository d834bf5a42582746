# The LZMA SDK's decoder, compiled in from Debian's lzma-dev; only
# FileStream.cpp sees its headers. libcurl lives in Platform/curl, SHA-1
# comes from nettle.
set(_lzma_dir /usr/include/lzma)
if(NOT EXISTS ${_lzma_dir}/LzmaDec.c)
  message(FATAL_ERROR "LzmaDec.c not found: install lzma-dev (scripts/setup)")
endif()
target_sources(${VELTO_TARGET} PRIVATE ${_lzma_dir}/LzmaDec.c)
set_source_files_properties(${_lzma_dir}/LzmaDec.c TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES COMPILE_OPTIONS "-w" INCLUDE_DIRECTORIES ${_lzma_dir})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/FileStream.cpp TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES INCLUDE_DIRECTORIES ${_lzma_dir})
find_library(VELTO_NETTLE_LIB nettle REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC ${VELTO_NETTLE_LIB})
