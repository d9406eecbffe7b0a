dm_module(q "CQ" SOURCES help_text.cpp q.cpp)
target_link_libraries(module_q PRIVATE dmsdk_terminal)
