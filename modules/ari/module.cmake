dm_module(ari "CARI")
