dm_module(block "CBLOCK")
target_link_libraries(module_block PRIVATE dmsdk_terminal)
