dm_module(ari "CARI" SOURCES ari.cpp)
