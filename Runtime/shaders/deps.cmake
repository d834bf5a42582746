# The shader-text grammar: bison generates the parser into the build folder;
# it is compiled only in this folder's library.
find_package(BISON 3.0 REQUIRED)
set(_prismel_out ${CMAKE_BINARY_DIR}/generated/shaders)
file(MAKE_DIRECTORY ${_prismel_out})
BISON_TARGET(PrismelGrammar ${CMAKE_CURRENT_LIST_DIR}/ShaderGrammar.y ${_prismel_out}/ShaderGrammar.cpp
             COMPILE_FLAGS "-Wall")
target_sources(${VELTO_TARGET} PRIVATE ${BISON_PrismelGrammar_OUTPUTS})
