# oneTBB's task_group and parallel_for as the comparison.
find_package(TBB REQUIRED)
target_link_libraries(${VELTO_TARGET} PRIVATE TBB::tbb)
