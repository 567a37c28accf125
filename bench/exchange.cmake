add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
target_link_libraries(exchange_bench PRIVATE kestrel_exchange kestrel_tools SQLite::SQLite3 benchmark::benchmark)
target_compile_definitions(exchange_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
