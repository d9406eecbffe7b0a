dm_module(ins "CINS" SOURCES ins.cpp system_report.cpp)
target_link_libraries(module_ins PRIVATE dmsdk_terminal)
