dm_module(plus "CPLUS")
