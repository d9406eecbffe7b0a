dm_module(tab "TAB" TAB SOURCES tab.cpp tab_table.cpp)
