dm_module(find "CFIND")
target_link_libraries(module_find PRIVATE dmsdk_terminal)
