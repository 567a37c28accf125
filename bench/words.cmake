add_executable(words_bench ${CMAKE_CURRENT_LIST_DIR}/words_bench.cpp)
target_link_libraries(words_bench PRIVATE kestrel_words benchmark::benchmark)
