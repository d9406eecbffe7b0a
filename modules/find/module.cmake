dm_module(find "CFIND" SOURCES find.cpp find_text.cpp)
target_link_libraries(module_find PRIVATE dmsdk_terminal)
