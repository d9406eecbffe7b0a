dm_module(tab "TAB" TAB)
