# What the plotting modules P and GP share (reading the numbers of a
# command's columns and lines, scales, ticks, bins, the scale_check rule),
# as one library that both link.
file(GLOB PLOT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/modules/plot/*.cpp)
add_library(plotlib STATIC ${PLOT_SOURCES})
target_link_libraries(plotlib PUBLIC dmsdk)
# The unit test of the library is made after the modules; link it then.
function(plotlib_link_test)
  if(TARGET test_plot)
    target_link_libraries(test_plot PRIVATE plotlib)
  endif()
endfunction()
cmake_language(DEFER CALL plotlib_link_test)
