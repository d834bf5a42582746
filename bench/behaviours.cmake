# The virtual-call peer must make a real indirect call per object: g++ would
# otherwise compare the vtable pointer with the one class it sees and inline
# the empty body.
target_compile_options(${VELTO_TARGET} PRIVATE -fno-devirtualize-speculatively)
