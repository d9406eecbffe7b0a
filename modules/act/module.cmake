dm_module(act "ACT" FI SOURCES act.cpp key_tester.cpp mask.cpp)
target_link_libraries(module_act PRIVATE dmsdk_terminal)
