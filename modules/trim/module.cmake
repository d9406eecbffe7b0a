dm_module(trim "CTRIM" SOURCES fill.cpp trim.cpp)
