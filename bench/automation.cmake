add_executable(automation_bench ${CMAKE_CURRENT_LIST_DIR}/automation_bench.cpp)
target_link_libraries(automation_bench PRIVATE kestrel_app kestrel_tools benchmark::benchmark Qt6::Widgets)
target_compile_definitions(automation_bench PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(automation_bench kestrel_js) # JavaScript plugins load it beside the benchmark
