dm_module(zuvozer "ZUVOZER" SOURCES zuvozer.cpp)
