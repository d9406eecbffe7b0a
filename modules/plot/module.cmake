# What the plotting modules P and GP share (reading the numbers of a
# command's columns and lines, scales, ticks, bins, the scale_check rule),
# as one library that both link.
dalmo_sources(PLOT_SOURCES modules/plot plot_input.cpp plot_scale.cpp)
add_library(plotlib STATIC ${PLOT_SOURCES})
target_link_libraries(plotlib PUBLIC dmsdk)
dalmo_unit_headers(plotlib PUBLIC modules/plot)
dalmo_unit_headers(plotlib PRIVATE platform)
