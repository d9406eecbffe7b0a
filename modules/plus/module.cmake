dm_module(plus "CPLUS" SOURCES plus.cpp)
