dm_module(block "CBLOCK" SOURCES block.cpp block_ops.cpp)
target_link_libraries(module_block PRIVATE dmsdk_terminal)
