dm_module(trim "CTRIM")
