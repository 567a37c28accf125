add_executable(script_bench ${CMAKE_CURRENT_LIST_DIR}/script_bench.cpp)
target_link_libraries(script_bench PRIVATE kestrel_script benchmark::benchmark)
