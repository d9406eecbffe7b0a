dm_module(zuvozer "ZUVOZER")
