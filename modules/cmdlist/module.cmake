dm_module(cmdlist "CT" SOURCES cmdlist.cpp command_words.cpp)
target_link_libraries(module_cmdlist PRIVATE dmsdk_terminal)
