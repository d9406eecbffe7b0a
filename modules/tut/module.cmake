dm_module(tut "CTUT")
