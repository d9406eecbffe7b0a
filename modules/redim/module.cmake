dm_module(redim "!REDIM" SOURCES redim.cpp)
