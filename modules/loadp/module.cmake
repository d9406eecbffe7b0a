dm_module(loadp "CLOADP")
