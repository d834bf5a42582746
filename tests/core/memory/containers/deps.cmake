# The container tests watch the labelled allocation calls the containers make:
# the linker routes those calls through the recorder in ContainersAllocationLog.cpp.
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=_Z24AllocateWithLabelOptionsmiiiPKci
  -Wl,--wrap=_Z19ReallocateWithLabelPvmiiiPKci
  -Wl,--wrap=_Z13FreeWithLabelPvi
  -Wl,--wrap=_Z20FreeWithLabelNoThrowPvi)
