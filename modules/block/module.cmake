dm_module(block "CBLOCK")
