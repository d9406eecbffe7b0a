dm_module(q "CQ")
