dm_module(ins "CINS")
target_link_libraries(module_ins PRIVATE dmsdk_terminal)
