# P: PLOT and HISTO, plots drawn in the field (.\P\P).
dm_module(p "P" P SOURCES p.cpp)
target_link_libraries(module_p PRIVATE plotlib)
