add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
target_link_libraries(list_bench PRIVATE kestrel_list kestrel_controls kestrel_tools SQLite::SQLite3 PkgConfig::LIBPQ benchmark::benchmark Qt6::Widgets Qt6::Sql)
target_compile_definitions(list_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")
