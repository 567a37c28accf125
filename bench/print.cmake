add_executable(print_bench ${CMAKE_CURRENT_LIST_DIR}/print_bench.cpp)
target_link_libraries(print_bench PRIVATE kestrel_print kestrel_tools benchmark::benchmark)
target_compile_definitions(print_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db"
                                               KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
