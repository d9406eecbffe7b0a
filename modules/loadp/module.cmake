dm_module(loadp "CLOADP" SOURCES loadp.cpp)
