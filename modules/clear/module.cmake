dm_module(clear "!CLEAR" SOURCES clear.cpp clear_jobs.cpp line_ranges.cpp)
