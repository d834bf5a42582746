# The tests' stream writer compresses with the LZMA SDK's encoder (test
# fixtures only; the engine carries just the decoder).
set(_lzma_dir /usr/include/lzma)
target_sources(${VELTO_TARGET} PRIVATE ${_lzma_dir}/LzmaEnc.c ${_lzma_dir}/LzFind.c)
set_source_files_properties(${_lzma_dir}/LzmaEnc.c ${_lzma_dir}/LzFind.c TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES COMPILE_OPTIONS "-w" COMPILE_DEFINITIONS "_7ZIP_ST" INCLUDE_DIRECTORIES ${_lzma_dir})
set_source_files_properties(${VELTO_ROOT}/tests/online/WebStreamWriter.cpp TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES INCLUDE_DIRECTORIES ${_lzma_dir})
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_mono velto_databuild
                                              velto_test_player)
