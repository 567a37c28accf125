add_executable(lookup_bench ${CMAKE_CURRENT_SOURCE_DIR}/lookup_bench.cpp)
target_link_libraries(lookup_bench PRIVATE kestrel_directories kestrel_settings kestrel_controls kestrel_tools benchmark::benchmark Qt6::Widgets)
target_compile_definitions(lookup_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
