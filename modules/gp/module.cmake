# GP: GPLOT, HISTOG and GHISTO, the same plots as SVG files (.\G\GP).
dm_module(gp "GP" G SOURCES gp.cpp svg_plot.cpp)
target_link_libraries(module_gp PRIVATE plotlib)
