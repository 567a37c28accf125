add_executable(designer_bench ${CMAKE_CURRENT_LIST_DIR}/designer_bench.cpp)
target_link_libraries(designer_bench PRIVATE kestrel_designer benchmark::benchmark Qt6::Widgets)
target_compile_definitions(designer_bench PRIVATE KESTREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
