dm_module(q "CQ")
target_link_libraries(module_q PRIVATE dmsdk_terminal)
