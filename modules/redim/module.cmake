dm_module(redim "!REDIM")
