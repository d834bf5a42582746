# The fixtures are written with the tests' stream writer and the LZMA SDK's
# encoder (compiled here only for them); the engine carries the decoder.
set(_lzma_dir /usr/include/lzma)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/online/WebStreamWriter.cpp ${_lzma_dir}/LzmaEnc.c
  ${_lzma_dir}/LzFind.c)
set_source_files_properties(${_lzma_dir}/LzmaEnc.c ${_lzma_dir}/LzFind.c TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES COMPILE_OPTIONS "-w" COMPILE_DEFINITIONS "_7ZIP_ST" INCLUDE_DIRECTORIES ${_lzma_dir})
set_source_files_properties(${VELTO_ROOT}/tests/online/WebStreamWriter.cpp ${VELTO_ROOT}/bench/web.cpp
  TARGET_DIRECTORY ${VELTO_TARGET} PROPERTIES INCLUDE_DIRECTORIES ${_lzma_dir})
