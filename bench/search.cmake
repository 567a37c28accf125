add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE kestrel_directories kestrel_settings kestrel_controls kestrel_tools benchmark::benchmark Qt6::Widgets Qt6::Sql)
target_compile_definitions(search_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
