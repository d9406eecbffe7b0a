dm_module(file "F" FI SOURCES file.cpp)
