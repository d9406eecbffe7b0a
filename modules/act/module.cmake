dm_module(act "ACT" FI)
target_link_libraries(module_act PRIVATE dmsdk_terminal)
