add_executable(storage_bench ${CMAKE_CURRENT_SOURCE_DIR}/storage_bench.cpp)
target_link_libraries(storage_bench PRIVATE kestrel_data kestrel_tools SQLite::SQLite3 PkgConfig::LIBPQ benchmark::benchmark)
target_compile_definitions(storage_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
