add_executable(invoice_bench ${CMAKE_CURRENT_LIST_DIR}/invoice_bench.cpp)
target_link_libraries(invoice_bench PRIVATE kestrel_invoice_scan kestrel_exchange Qt6::Gui ZXing::ZXing benchmark::benchmark)
