add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE kestrel_app kestrel_editor kestrel_props kestrel_words kestrel_tools benchmark::benchmark)
target_compile_definitions(startup_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
