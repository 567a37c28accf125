add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE kestrel_app kestrel_editor kestrel_settings kestrel_words kestrel_tools benchmark::benchmark)
target_compile_definitions(startup_bench PRIVATE KESTREL_BENCH_DB="${CMAKE_BINARY_DIR}/bench-db")

# The bare window the program's first paint is compared with; it links Qt alone.
add_executable(empty_window ${CMAKE_CURRENT_LIST_DIR}/empty_window.cpp)
target_include_directories(empty_window PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(empty_window PRIVATE Qt6::Widgets)
add_dependencies(startup_bench empty_window kestrel)
