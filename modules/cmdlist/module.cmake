dm_module(cmdlist "CT")
target_link_libraries(module_cmdlist PRIVATE dmsdk_terminal)
