dm_module(tut "CTUT" SOURCES tut.cpp)
